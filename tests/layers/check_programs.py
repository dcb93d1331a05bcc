#!/usr/bin/env python3
"""Checks that every program the tests, the benchmarks and the scripts start is installed by
scripts/install-deps.sh on a fresh Debian machine.

`tests/programs.txt` is the one table of those programs, each with the Debian package that
install-deps.sh must install for it (the package itself or one that pulls it in). The check
collects the programs started from the sources (python's subprocess calls, node's spawn, C++
exec calls, the shell scripts' commands and CMake's test commands) and fails when one is missing
from the table, when a table entry is no longer started, when an entry does not resolve to its
package on this machine, or when install-deps.sh names neither that package nor one that pulls it
in (Depends and Pre-Depends, the first of each set of alternatives, as apt would choose without
recommends). Essential and required packages are on every Debian system.

Usage: check_programs.py <source root>
"""

import ast
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

TABLE = "tests/programs.txt"
INSTALL_SCRIPT = "scripts/install-deps.sh"
SOURCE_FOLDERS = ("tests", "bench", "scripts", ".ci")
SUBPROCESS_CALLS = {"run", "Popen", "check_output", "check_call", "call"}

SHELL_WORDS = {
    # Keywords and builtins of POSIX sh.
    "if", "then", "else", "elif", "fi", "case", "esac", "for", "while", "until", "do", "done", "in",
    "exec", "set", "cd", "export", "unset", "trap", "printf", "echo", "exit", "shift", "test", "[",
    "read", "return", "wait", "kill", "true", "false", ":", ".", "command", "eval", "umask", "!",
    "{", "}", "local", "ulimit", "pwd",
}


def read_table(root: Path) -> dict[str, str]:
    table = {}
    for number, line in enumerate((root / TABLE).read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 2:
            sys.exit(f"{TABLE}:{number}: expected 'program package', got {line!r}")
        table[fields[0]] = fields[1]
    return table


def module_strings(tree: ast.Module) -> dict[str, str]:
    """Module-level NAME = "text" assignments, for programs named by a constant."""
    found = {}
    for node in tree.body:
        if isinstance(node, ast.Assign) and isinstance(node.value, ast.Constant) and isinstance(node.value.value, str):
            for target in node.targets:
                if isinstance(target, ast.Name):
                    found[target.id] = node.value.value
    return found


def python_programs(path: Path) -> set[str]:
    tree = ast.parse(path.read_text(encoding="utf-8"), str(path))
    constants = module_strings(tree)
    found = set()
    for node in ast.walk(tree):
        if not isinstance(node, ast.Call) or not node.args:
            continue
        func = node.func
        name = func.attr if isinstance(func, ast.Attribute) else getattr(func, "id", None)
        if name not in SUBPROCESS_CALLS or not isinstance(node.args[0], (ast.List, ast.Tuple)):
            continue
        elements = node.args[0].elts
        if not elements:
            continue
        first = elements[0]
        if isinstance(first, ast.Constant) and isinstance(first.value, str):
            found.add(first.value)
        elif isinstance(first, ast.Name) and first.id in constants:
            found.add(constants[first.id])
        # Anything else names a file of the project or its build (the program, a script).
    return found


HEREDOC = re.compile(r"<<-?\s*['\"]?(\w+)['\"]?[^\n]*\n(.*?)\n\s*\1\n", re.S)
# Programs that run the command after their options.
WRAPPERS = {"stdbuf", "timeout", "nice", "env", "xvfb-run", "dbus-run-session", "unshare"}
SEPARATORS = {";", ";;", "&", "&&", "|", "||", "(", ")", "\n", "{", "}"}


def script_programs(text: str) -> set[str]:
    """The command words of a shell script, with the scripts it runs through `sh -c` and `trap`
    and those it writes as here-documents that start with #!."""
    found = set()
    for body in (match.group(2) for match in HEREDOC.finditer(text)):
        if body.startswith("#!"):
            found |= script_programs(body.replace("\\$", "$"))
    text = HEREDOC.sub("\n", text).replace("\\\n", " ")
    # Commands substituted inside double quotes stay inside their token.
    found |= set(re.findall(r"\$\(\s*([A-Za-z][\w./+-]*)", text)) - SHELL_WORDS
    lexer = shlex.shlex(text, posix=True, punctuation_chars=";&|()<>\n")
    lexer.whitespace = " \t"
    lexer.whitespace_split = True
    # An operator token takes the line feeds after it along; the operator is what counts.
    tokens = [token.replace("\n", "") or "\n" if set(token) <= set(";&|()<>\n") else token for token in lexer]
    at_command, in_patterns, skip_until, wrapped = True, False, None, False
    for index, token in enumerate(tokens):
        if skip_until:
            if token == skip_until:
                skip_until = None
                at_command, in_patterns = True, token == "in"
            continue
        if in_patterns:
            if token == ")":
                in_patterns, at_command = False, True
            elif token == "esac":
                in_patterns = False
            continue
        if token in SEPARATORS or (at_command and token in ("then", "do", "else", "elif", "if", "while", "until", "!", "exec")):
            at_command = True
            in_patterns = token == ";;"
            continue
        if token[0] in "<>" or (token[0].isdigit() and token[1:2] in "<>" and len(token) > 1):
            continue
        if index > 0 and tokens[index - 1][:1] in "<>":
            continue  # a redirection's target
        if token in ("case", "for"):
            skip_until = "in" if token == "case" else "do"
            continue
        if index > 0 and tokens[index - 1] == "trap":
            found |= script_programs(token)
        if token == "-c" and tokens[index - 1] in ("sh", "bash") and index + 1 < len(tokens):
            found |= script_programs(tokens[index + 1])
        if wrapped and (token.startswith("-") or re.fullmatch(r"[\d.]+[smh]?", token)):
            continue  # a wrapper's option
        if not at_command and not wrapped:
            continue
        if re.fullmatch(r"\w+=.*", token, re.S):
            continue  # an assignment before the command
        at_command, wrapped = False, token in WRAPPERS
        if token in SHELL_WORDS or not re.fullmatch(r"[A-Za-z0-9_./+-]+", token):
            continue
        # Relative paths are the project's own scripts and build outputs.
        if "/" in token and not token.startswith("/"):
            continue
        found.add(token)
    return found


def sources(root: Path, pattern: str):
    for folder in SOURCE_FOLDERS:
        yield from (path for path in (root / folder).rglob(pattern) if "node_modules" not in path.parts)


def started_programs(root: Path) -> set[str]:
    found = set()
    for path in sources(root, "*.py"):
        found |= python_programs(path)
    for pattern in ("*.js", "*.mjs"):
        for path in sources(root, pattern):
            found |= set(re.findall(r"\bspawn(?:Sync)?\(\s*['\"]([^'\"]+)['\"]", path.read_text(encoding="utf-8")))
    for pattern in ("*.cpp", "*.h"):
        for path in sources(root, pattern):
            text = path.read_text(encoding="utf-8")
            found |= set(re.findall(r"\bexecv?p?\(\s*\"([^\"]+)\"", text))
            # Command lines handed to the shell: the literal that starts each.
            for line in re.findall(r"\b(?:system|run)\(\(?\s*\"((?:[^\"\\\\]|\\\\.)*)\"", text):
                found |= script_programs(re.split(r"['\"]", line)[0])
    for path in [*sources(root, "*.sh"), root / ".ci" / "run"]:
        found |= script_programs(path.read_text(encoding="utf-8"))
    cmake_files = [path for pattern in ("CMakeLists.txt", "*.cmake") for path in sources(root, pattern)]
    cmake_text = "\n".join(path.read_text(encoding="utf-8") for path in cmake_files)
    targets = set(re.findall(r"\badd_executable\(\s*([\w.+-]+)", cmake_text))
    found |= set(re.findall(r"\bCOMMAND\s+([A-Za-z][\w.+-]*)\s", cmake_text)) - targets
    return found


def named_packages(root: Path) -> set[str]:
    """The packages install-deps.sh installs: the words of its *packages="..." assignments."""
    text = (root / INSTALL_SCRIPT).read_text(encoding="utf-8")
    names = set()
    for value in re.findall(r"\b\w*packages=\"([^\"]*)\"", text):
        names |= {word for word in value.split() if not word.startswith("$")}
    return names


class InstalledPackages:
    """What dpkg knows of every installed package, read once."""

    def __init__(self):
        listing = subprocess.run(
            ["dpkg-query", "-W", "-f=${Package}\t${Essential}\t${Priority}\t${Depends}, ${Pre-Depends}\n"],
            capture_output=True, text=True, check=True).stdout
        self.depends, self.always_present = {}, set()
        for line in listing.splitlines():
            package, essential, priority, depends = line.split("\t")
            # The first of each set of alternatives is the one apt picks.
            self.depends[package] = {re.sub(r"[\s(:].*$", "", part.split("|")[0].strip())
                                     for part in depends.split(",") if part.strip()}
            if essential == "yes" or priority == "required":
                self.always_present.add(package)

    def pulled_in(self, packages: set[str]) -> set[str]:
        """The packages and everything their Depends and Pre-Depends install, transitively."""
        seen = set()
        todo = list(packages)
        while todo:
            package = todo.pop()
            if package not in seen:
                seen.add(package)
                todo.extend(self.depends.get(package, ()))
        return seen


def candidate_paths(program: str) -> list[str]:
    """Where the program is: the file PATH finds and, where that is no package's (a version
    manager's shim), the one a fresh Debian system would run; with their merged-/usr names, under
    which dpkg knows many files."""
    found = program if program.startswith("/") else shutil.which(program)
    paths = []
    if found is not None and Path(found).exists():
        paths += [str(Path(found).resolve()), found]
    if not program.startswith("/"):
        paths += [f"/usr/bin/{program}", f"/usr/sbin/{program}"]
    paths += [re.sub(r"^/usr/(s?bin)/", r"/\1/", path) for path in paths]
    return [path for path in paths if Path(path).exists()]


def owning_packages(programs) -> dict[str, str]:
    """Each program's package, for those dpkg knows: one dpkg query for all of them."""
    candidates = {program: candidate_paths(program) for program in programs}
    every_path = sorted({path for paths in candidates.values() for path in paths})
    owners = {}
    if every_path:
        listing = subprocess.run(["dpkg-query", "-S", *every_path], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            package, _, path = line.partition(": ")
            owners.setdefault(path.strip(), package.split(",")[0].split(":")[0].strip())
    return {program: next(owners[path] for path in paths if path in owners)
            for program, paths in candidates.items() if any(path in owners for path in paths)}


def main() -> int:
    root = Path(sys.argv[1]).resolve()
    table = read_table(root)
    started = started_programs(root)
    problems = []
    for program in sorted(started - table.keys()):
        problems.append(f"{program}: started by the tests but not in {TABLE}")
    for program in sorted(table.keys() - started):
        problems.append(f"{program}: in {TABLE} but started nowhere")
    packages = InstalledPackages()
    installed = packages.pulled_in(named_packages(root))
    owners = owning_packages(table.keys() & started)
    for program in sorted(table.keys() & started):
        package = table[program]
        owner = owners.get(program)
        if owner is None:
            problems.append(f"{program} (Debian package {package}) is not installed")
        elif owner not in packages.pulled_in({package}):
            problems.append(f"{program} comes from the Debian package {owner}, which {package} does not pull in")
        if package not in installed and package not in packages.always_present:
            problems.append(f"{program} (Debian package {package}): {INSTALL_SCRIPT} names neither "
                            f"{package} nor a package that depends on it")
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print(f"{len(table)} programs, each installed by {INSTALL_SCRIPT}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
