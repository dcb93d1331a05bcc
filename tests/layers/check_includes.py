#!/usr/bin/env python3
"""Checks every #include "..." under src/ against the folder table of docs/ARCHITECTURE.md.

The table's "may include" column names, for each folder of src/, the folders whose headers its
files may include; `all` allows every folder. A row may name a folder inside another
(`src/platform/async`): its files then belong to it alone, and the outer folder includes it only
where its row says so. The table must name every folder of src/, and its edges must point one way
(no cycles).

Usage: check_includes.py <source root>
"""

import re
import sys
from pathlib import Path

SECTION = "## Folders and dependencies"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}


def read_table(doc: Path) -> dict[str, set[str] | None]:
    """Folder name to the folders it may include; None stands for `all`."""
    lines = doc.read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index(SECTION)
    except ValueError:
        sys.exit(f"{doc}: no section {SECTION!r}")
    rows = []
    for line in lines[start + 1 :]:
        if line.startswith("## "):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    if not rows:
        sys.exit(f"{doc}: no table under {SECTION!r}")
    header = [cell.lower() for cell in rows[0]]
    if "folder" not in header or "may include" not in header:
        sys.exit(f"{doc}: the folder table needs the columns 'folder' and 'may include'")
    folder_at, deps_at = header.index("folder"), header.index("may include")
    table: dict[str, set[str] | None] = {}
    for row in rows[2:]:
        folder = re.fullmatch(r"`src/([a-z_]+(?:/[a-z_]+)?)`", row[folder_at])
        if not folder:
            continue
        deps_text = row[deps_at]
        if deps_text == "all":
            table[folder.group(1)] = None
        elif deps_text in ("", "—"):
            table[folder.group(1)] = set()
        else:
            names = [name.strip() for name in deps_text.split(",")]
            if not all(re.fullmatch(r"`[a-z_]+(?:/[a-z_]+)?`", name) for name in names):
                sys.exit(f"{doc}: cannot read the 'may include' cell {deps_text!r}")
            table[folder.group(1)] = {name.strip("`") for name in names}
    return table


def find_cycle(table: dict[str, set[str] | None]) -> list[str] | None:
    state: dict[str, str] = {}

    def visit(folder: str, path: list[str]) -> list[str] | None:
        state[folder] = "open"
        for dep in sorted(table.get(folder) or ()):
            if state.get(dep) == "open":
                return path + [folder, dep]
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


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    doc = root / "docs" / "ARCHITECTURE.md"
    src = root / "src"
    table = read_table(doc)
    folders = {path.name for path in src.iterdir() if path.is_dir()}
    folders |= {name for name in table if "/" in name and (src / name).is_dir()}

    def folder_of(parts: tuple[str, ...]) -> str:
        """The innermost folder of the table that holds the file at src/<parts>."""
        inner = "/".join(parts[:2])
        return inner if len(parts) > 2 and inner in folders else parts[0]
    faults = []
    for missing in sorted(folders - table.keys()):
        faults.append(f"{doc}: the folder table has no row for src/{missing}")
    for extra in sorted(table.keys() - folders):
        faults.append(f"{doc}: the folder table names src/{extra}, which does not exist")
    for folder, deps in sorted(table.items()):
        for dep in sorted((deps or set()) - folders):
            faults.append(f"{doc}: src/{folder} may include `{dep}`, which is no folder of src/")
    cycle = find_cycle(table)
    if cycle:
        faults.append(f"{doc}: the folder table has a cycle: {' -> '.join(cycle)}")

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

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
