#!/usr/bin/env python3
"""Keeps the layers of src/: which directory may include which, and which Qt modules the core
directories may use. Reads the #include lines of src/ (no compiler needed) and fails with one line
per fault. ARCHITECTURE.md explains the layers; change the tables here when they change."""
import glob
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")

# Layers, bottom to top. A file may include its own directory, any directory of a lower layer,
# and in an ordered layer the directories listed before its own; in a flat layer every directory of
# the layer. A unit is a directory, or "Dir/Prefix*" for the files of a directory whose names start
# so, which live lower than the rest of it (Dialog's message boxes below its dialog kit, Menu's
# definition base below the menus). Every directory of src/ needs a row, also before it has files.
DIALOG_BOXES = ["Dialog/AnswerSeam*", "Dialog/MessageBox*", "Dialog/ToolTip*", "Dialog/DialogHost*"]
LAYERS = [
    ("base", "ordered", ["Platform", "System", "Setting"] + DIALOG_BOXES + ["Sync", "Worker", "Event", "Translate"]),
    ("gpu", "flat", ["Media", "Shader", "Resource"]),
    ("model", "flat", ["Effect", "Edit", "Undo", "Render", "Cache", "Plugin", "Anchor", "Menu/MenuDefineBase*"]),
    ("ui", "ordered", ["Window", "Dialog", "Control", "Anchor/AnchorControl*", "Component", "Menu"]),
    ("app", "flat", ["Startup", "main.cpp", "launch.cpp"]),
]

# Includes against the layers, kept on purpose: (including file, included directory or unit) and why.
EXCEPTIONS = {
    ("Platform/SignalGuard.h", "System"):
        "the signal guard stands in for structured exceptions and fills System's record of them",
    ("System/Logger.cpp", "Setting"): "the logger is a service with its own settings section",
    ("System/Process.cpp", "Setting"): "the UI thread's priority is a setting",
    ("System/Clipboard.cpp", "Dialog/MessageBox*"):
        "a clipboard that cannot be opened is shown in the exception box",
    ("Media/Draw/RenderTargetWindow.h", "Window"):
        "the window render target holds the style's brush and bitmap lists that every panel draws with",
    ("System/PreLoadCache.h", "Sync"): "the pre-load cache's waiters wait on the load's event",
    ("System/PreLoadCache.h", "Worker"): "the pre-load cache owns its loader thread",
    ("Media/Text/FontDefine.h", "Menu/MenuDefineBase*"):
        "the font families are menu definitions with their own label, order and hide settings",
    ("Media/Model/ModelBufferDraw.cpp", "Render"): "a model draws its parts as the current object of the render context",
    ("Media/Model/ModelBufferDraw.cpp", "Effect"): "a model's parts change the object's view (scale, alpha, sampler) per draw",
    ("Media/Model/ModelBufferDraw.cpp", "Cache"): "a model's textures come from the VRAM cache",
    ("Media/Model/ModelLoaderObj.cpp", "Plugin"): "a model keeps a texture only when the input service reads it as a still",
    ("Resource/FigureResource.h", "Effect"):
        "the figure list is offered as the select items' option list (Effect::EffectItemSelect::SharedList)",
    ("Resource/TransitionResource.h", "Effect"):
        "the transition list is offered as the select items' option list (Effect::EffectItemSelect::SharedList)",
}

# Directories that stay plain C++ with QtCore at most: no QtGui or QtWidgets header may be reached
# from them, also not through the headers of other directories they include.
CORE = ["System", "Setting", "Sync", "Worker", "Event", "Translate", "Edit", "Undo", "Effect"]
GUI_MODULES = {"QtGui", "QtWidgets", "QtOpenGL", "QtOpenGLWidgets", "QtSvg", "QtSvgWidgets", "QtPrintSupport"}
QT_EXCEPTIONS = {
    "System/Clipboard.cpp": "the clipboard is the toolkit's (text and images)",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def unit_rows():
    rows = []  # (unit, layer index, position in layer, ordered)
    for li, (_, kind, units) in enumerate(LAYERS):
        for pi, unit in enumerate(units):
            rows.append((unit, li, pi, kind == "ordered"))
    return rows


ROWS = unit_rows()


def unit_of(rel):
    """The unit of a path relative to src/ ("Edit/Scene.h", "main.cpp"), or None."""
    best = None
    for unit, li, pi, ordered in ROWS:
        if unit.endswith("*"):
            if rel.startswith(unit[:-1]):
                return (unit, li, pi, ordered)
        elif rel == unit or rel.startswith(unit + "/"):
            best = (unit, li, pi, ordered)
    return best


def directory_of(unit):
    return unit.split("/")[0] if "/" in unit else unit


def allowed(src_row, dst_row):
    s_unit, s_layer, s_pos, s_ordered = src_row
    d_unit, d_layer, d_pos, _ = dst_row
    if directory_of(s_unit) == directory_of(d_unit) and (s_unit == d_unit or d_layer <= s_layer):
        return True
    if d_layer < s_layer:
        return True
    if d_layer > s_layer:
        return False
    return not s_ordered or d_pos < s_pos


def qt_header_dirs():
    dirs = []
    try:
        import subprocess

        out = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"], capture_output=True, text=True, check=False)
        if out.returncode == 0 and out.stdout.strip():
            dirs.append(out.stdout.strip())
    except OSError:
        pass
    dirs += glob.glob("/usr/include/*/qt6") + ["/usr/include/qt6"]
    return [d for d in dirs if os.path.isdir(d)]


QT_DIRS = qt_header_dirs()
_module_cache = {}


def qt_module(header):
    """The Qt module of an angle-bracket include ("QColor", "QtGui/QColor"), or None."""
    if "/" in header:
        first = header.split("/")[0]
        return first if first.startswith("Qt") else None
    if not re.match(r"^Q[A-Z]\w*$", header):
        return None
    if header not in _module_cache:
        module = None
        for base in QT_DIRS:
            for m in sorted(os.listdir(base)):
                if os.path.isfile(os.path.join(base, m, header)):
                    module = m
                    break
            if module:
                break
        _module_cache[header] = module or "Qt?"
    return _module_cache[header]


def main():
    files = sorted(
        os.path.relpath(p, SRC)
        for p in glob.glob(os.path.join(SRC, "**", "*"), recursive=True)
        if p.endswith((".h", ".cpp", ".hlsl", ".hlsli")) and os.path.isfile(p)
    )
    faults = []
    for d in sorted(os.listdir(SRC)):
        if os.path.isdir(os.path.join(SRC, d)) and unit_of(d + "/x") is None:
            faults.append(f"src/{d}/: no row in the layer table of tools/check-layers.py")

    includes = {}  # file -> [(line, quoted target or None, angle header or None)]
    for rel in files:
        if rel.endswith((".hlsl", ".hlsli")):
            continue
        with open(os.path.join(SRC, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        entries = []
        for m in INCLUDE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            if m.group(1) == '"':
                entries.append((line, m.group(2), None))
            else:
                entries.append((line, None, m.group(2)))
        includes[rel] = entries

    used = set()
    for rel, entries in includes.items():
        src_row = unit_of(rel)
        if src_row is None:
            continue
        for line, target, _ in entries:
            if not target or not os.path.exists(os.path.join(SRC, target)):
                continue  # system or generated headers
            dst_row = unit_of(target)
            if dst_row is None or allowed(src_row, dst_row):
                continue
            key = next((k for k in ((rel, dst_row[0]), (rel, directory_of(dst_row[0]))) if k in EXCEPTIONS), None)
            if key:
                used.add(key)
                continue
            src_layer, dst_layer = LAYERS[src_row[1]][0], LAYERS[dst_row[1]][0]
            faults.append(
                f"src/{rel}:{line}: {src_row[0]} ({src_layer}) includes {target} of {dst_row[0]} ({dst_layer}), "
                "which is above it: turn the call around (a hook the upper layer installs) or list it with its "
                "reason in tools/check-layers.py"
            )
    for key, reason in EXCEPTIONS.items():
        if key not in used:
            faults.append(f"tools/check-layers.py: exception {key[0]} -> {key[1]} is no longer needed; remove it")

    # Qt modules reached from the core directories, directly or through the headers of src/.
    def gui_chain(rel, seen):
        for line, target, header in includes.get(rel, []):
            if header and qt_module(header) in GUI_MODULES:
                return [f"<{header}> ({qt_module(header)})"]
            if target and target in includes and target not in seen:
                seen.add(target)
                chain = gui_chain(target, seen)
                if chain:
                    return [target] + chain
        return None

    qt_used = set()
    for rel in includes:
        if directory_of(rel) not in CORE:
            continue
        chain = gui_chain(rel, {rel})
        if not chain:
            continue
        if rel in QT_EXCEPTIONS:
            qt_used.add(rel)
            continue
        faults.append(
            f"src/{rel}: a core directory reaches {' -> '.join(chain)}; only QtCore may be used here "
            "(move the toolkit part behind the layer that owns it)"
        )
    for rel in QT_EXCEPTIONS:
        if rel not in qt_used:
            faults.append(f"tools/check-layers.py: Qt exception {rel} is no longer needed; remove it")

    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"layer check: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print("layer check: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
