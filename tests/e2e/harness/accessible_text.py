"""Prints, as a JSON list, the texts of the program's accessibility tree in tree order, read over
AT-SPI as a screen reader would: per element its name or text, its role and its place on the
screen [text, role, x, y, width, height]. Run with the system's python, which has the AT-SPI
bindings (python3-gi, gir1.2-atspi-2.0)."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = sys.argv[1]
MAX_NODES = 20000


def texts(root):
    found = []
    stack = [root]
    seen = 0
    while stack and seen < MAX_NODES:
        node = stack.pop()
        seen += 1
        try:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            place = [node.get_role_name(), box.x, box.y, box.width, box.height]
            name = node.get_name()
            if name:
                found.append([name, *place])
            text = node.get_text_iface()
            if text is not None:
                content = text.get_text(0, text.get_character_count())
                if content and content != name:
                    found.append([content, *place])
            count = node.get_child_count()
            stack.extend(node.get_child_at_index(i) for i in reversed(range(count)))
        except Exception:  # a node that went away while it was read
            continue
    return found


desktop = Atspi.get_desktop(0)
result = []
for index in range(desktop.get_child_count()):
    application = desktop.get_child_at_index(index)
    if application is not None and application.get_name() == APPLICATION:
        result.extend(texts(application))
print(json.dumps(result))
