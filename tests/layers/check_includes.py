#!/usr/bin/env python3
"""Checks every #include "..." under src/ and every import of the wallet page (web/wallet/)
against the folder tables of docs/ARCHITECTURE.md.

The C++ table's "may include" column names, for each folder of src/, the folders whose headers
its files may include; a row may name a folder inside another (`src/platform/async`): its files
then belong to it alone, and the outer folder includes it only where its row says so. The wallet
table's "may import" column names, for each folder of web/wallet/ (the root's modules are the row
`web/wallet`), the folders its modules may import. `all` allows every folder. Each table must name
every folder, and its edges must point one way (no cycles); the wallet's modules must not import
each other in a cycle either. A package import (`viem`, `@scure/bip39`) is no folder's and is not
checked.

Usage: check_includes.py <source root>
"""

import re
import sys
from pathlib import Path

SECTION = "## Folders and dependencies"
WALLET_SECTION = "## The wallet page's folders"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
# `import ... from '...'`, `export ... from '...'`, `import '...'` and `import('...')`.
IMPORT = re.compile(
    r"""^[ \t]*(?:import|export)\b[^'";]*?\bfrom\s*(['"])(?P<from>[^'"]+)\1"""
    r"""|^[ \t]*import\s*(['"])(?P<bare>[^'"]+)\3"""
    r"""|\bimport\(\s*(['"])(?P<dynamic>[^'"]+)\5""",
    re.MULTILINE,
)


def read_table(doc: Path, section: str, column: str, folder_cell: str) -> dict[str, set[str] | None]:
    """Folder name to the folders it may include or import; None stands for `all`.

    `folder_cell` matches a row's folder cell, its group 1 the folder's name (none: "")."""
    lines = doc.read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index(section)
    except ValueError:
        sys.exit(f"{doc}: no section {section!r}")
    rows = []
    for line in lines[start + 1 :]:
        if line.startswith("## "):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    if not rows:
        sys.exit(f"{doc}: no table under {section!r}")
    header = [cell.lower() for cell in rows[0]]
    if "folder" not in header or column not in header:
        sys.exit(f"{doc}: the folder table under {section!r} needs the columns 'folder' and {column!r}")
    folder_at, deps_at = header.index("folder"), header.index(column)
    table: dict[str, set[str] | None] = {}
    for row in rows[2:]:
        folder = re.fullmatch(folder_cell, row[folder_at])
        if not folder:
            continue
        name = folder.group(1) or ""
        deps_text = row[deps_at]
        if deps_text == "all":
            table[name] = None
        elif deps_text in ("", "—"):
            table[name] = set()
        else:
            names = [dep.strip() for dep in deps_text.split(",")]
            if not all(re.fullmatch(r"`[a-z_]+(?:/[a-z_]+)?`", dep) for dep in names):
                sys.exit(f"{doc}: cannot read the {column!r} cell {deps_text!r}")
            table[name] = {dep.strip("`") for dep in names}
    return table


def find_cycle(table: dict) -> list | None:
    """The names along a cycle of the table's edges, the first again at the end, or None."""
    state: dict[str, str] = {}

    def visit(folder: str, path: list[str]) -> list[str] | None:
        state[folder] = "open"
        for dep in sorted(table.get(folder) or ()):
            if state.get(dep) == "open":
                walked = path + [folder]
                return walked[walked.index(dep) :] + [dep]
            if dep not in state:
                found = visit(dep, path + [folder])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(table):
        if folder not in state:
            found = visit(folder, [])
            if found:
                return found
    return None


def table_faults(doc: Path, table: dict[str, set[str] | None], folders: set[str], shown, verb: str) -> list[str]:
    """What is wrong with a folder table itself; `shown` gives a folder's name as the text says it."""
    faults = []
    for missing in sorted(folders - table.keys()):
        faults.append(f"{doc}: the folder table has no row for {shown(missing)}")
    for extra in sorted(table.keys() - folders):
        faults.append(f"{doc}: the folder table names {shown(extra)}, which does not exist")
    for folder, deps in sorted(table.items()):
        for dep in sorted((deps or set()) - folders):
            faults.append(f"{doc}: {shown(folder)} {verb} `{dep}`, which is no folder of {shown('')}")
    cycle = find_cycle(table)
    if cycle:
        faults.append(f"{doc}: the folder table has a cycle: {' -> '.join(shown(name) for name in cycle)}")
    return faults


def check_sources(root: Path, doc: Path) -> list[str]:
    src = root / "src"
    table = read_table(doc, SECTION, "may include", r"`src/([a-z_]+(?:/[a-z_]+)?)`")
    folders = {path.name for path in src.iterdir() if path.is_dir()}
    folders |= {name for name in table if "/" in name and (src / name).is_dir()}

    def folder_of(parts: tuple[str, ...]) -> str:
        """The innermost folder of the table that holds the file at src/<parts>."""
        inner = "/".join(parts[:2])
        return inner if len(parts) > 2 and inner in folders else parts[0]

    faults = table_faults(doc, table, folders, lambda name: f"src/{name}", "may include")

    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        folder = folder_of(path.relative_to(src).parts)
        allowed = table.get(folder, set())
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            where = f"{path.relative_to(root)}:{number}"
            parts = target.split("/")
            if ".." in parts or target.startswith("/"):
                faults.append(f'{where}: "{target}" leaves the "folder/file.h" form')
                continue
            if len(parts) == 1:
                # A generated header; a file of another folder is always named with its folder.
                if any((src / other / target).exists() for other in folders - {folder}):
                    faults.append(f'{where}: "{target}" names another folder\'s file without its folder')
                continue
            owner = folder_of(tuple(parts))
            if owner not in folders:
                faults.append(f'{where}: "{target}" is in no folder of src/')
            elif owner != folder and allowed is not None and owner not in allowed:
                listed = ", ".join(sorted(allowed)) or "nothing"
                faults.append(
                    f'{where}: src/{folder} may not include "{target}" '
                    f"(docs/ARCHITECTURE.md lets it include {listed})"
                )
    return faults


def wallet_folder(module: Path) -> str:
    """The folder of a module given relative to web/wallet/: "" for the root's."""
    return module.parts[0] if len(module.parts) > 1 else ""


def check_wallet(root: Path, doc: Path) -> list[str]:
    wallet = root / "web" / "wallet"
    shown = lambda name: f"web/wallet/{name}" if name else "web/wallet"
    table = read_table(doc, WALLET_SECTION, "may import", r"`web/wallet(?:/([a-z_]+))?`")
    folders = {path.name for path in wallet.iterdir() if path.is_dir()} | {""}
    faults = table_faults(doc, table, folders, shown, "may import")

    modules: dict[Path, set[Path]] = {}
    for path in sorted(wallet.rglob("*.js")):
        module = path.relative_to(wallet)
        folder = wallet_folder(module)
        allowed = table.get(folder, set())
        modules[module] = set()
        text = path.read_text(encoding="utf-8")
        for match in IMPORT.finditer(text):
            spec = match.group("from") or match.group("bare") or match.group("dynamic")
            if not spec.startswith("."):
                continue
            where = f"{path.relative_to(root)}:{text.count(chr(10), 0, match.start(0)) + 1}"
            target = (path.parent / spec).resolve()
            if not target.is_relative_to(wallet.resolve()):
                if allowed is not None:
                    faults.append(f'{where}: "{spec}" leaves web/wallet')
                continue
            imported = target.relative_to(wallet.resolve())
            modules[module].add(imported)
            into = wallet_folder(imported)
            if into != folder and allowed is not None and into not in allowed:
                listed = ", ".join(sorted(allowed)) or "nothing"
                faults.append(
                    f'{where}: {shown(folder)} may not import "{spec}" of {shown(into)} '
                    f"(docs/ARCHITECTURE.md lets it import {listed})"
                )
    cycle = find_cycle(modules)
    if cycle:
        faults.append(f"web/wallet: the modules import each other in a cycle: {' -> '.join(map(str, cycle))}")
    return faults


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    doc = root / "docs" / "ARCHITECTURE.md"
    faults = check_sources(root, doc) + check_wallet(root, doc)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
