"""Shared helpers of the end-to-end tests: build program executables with kalprog and run them
under Wine through the launcher, which reports the full 32-bit exit code."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

KALPROG = os.environ.get("KALPROG", "")
ENGINE = os.environ.get("KALVO_ENGINE", "")
ENGINE1920 = os.environ.get("KALVO_ENGINE1920", "")
HARNESS_DIR = os.environ.get("KALVO_HARNESS", "")
WINE_RUN = os.environ.get("WINE_RUN", "")
SOURCE_DIR = os.environ.get("KALVO_SOURCE_DIR", "")
LAUNCHER = os.path.join(HARNESS_DIR, "launcher.exe")
GUIDRIVER = os.path.join(HARNESS_DIR, "guidriver.exe")


# The head of a program's main function: its command line and its return code. Locals and the
# `.body` line follow it.
MAIN_HEAD = """
function main
  iparam
    command_line
  oparam
    return_code
"""


def workdir():
    """A fresh folder for one test's files, removed when the script ends."""
    folder = tempfile.mkdtemp(prefix="kalvo-e2e-")
    atexit.register(shutil.rmtree, folder, True)
    return folder


def kalprog(*args, check=True):
    """Runs the program tool; returns the completed process."""
    result = subprocess.run([KALPROG, *map(str, args)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"kalprog {' '.join(map(str, args))} failed:\n{result.stderr}")
    return result


def build_program(source_text, folder, name="program", engine=None):
    """Assembles and links a program given as kalprog source text; returns the executable's path."""
    source = os.path.join(folder, name + ".kal")
    with open(source, "w", encoding="utf-8") as f:
        f.write(source_text)
    exe = os.path.join(folder, name + ".exe")
    kalprog("link", engine or ENGINE, source, "-o", exe)
    return exe


def link_block(block_bytes, folder, name="program", engine=None):
    """Links raw block bytes (damaged ones too) into an executable; returns its path."""
    block = os.path.join(folder, name + ".kalprg")
    with open(block, "wb") as f:
        f.write(block_bytes)
    exe = os.path.join(folder, name + ".exe")
    kalprog("link", engine or ENGINE, block, "-o", exe)
    return exe


def wine_path(path):
    """The Windows form of a Linux path, through Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_wine(exe, *args, timeout=120, cwd=None):
    """Runs a Windows program through wine-run; returns (status, stdout, stderr)."""
    env = dict(os.environ, KALVO_TIME_LIMIT=str(timeout))
    result = subprocess.run([WINE_RUN, exe, *map(str, args)], capture_output=True, text=True,
                            env=env, cwd=cwd, errors="replace")
    return result.returncode, result.stdout, result.stderr


def run_program(exe, command_tail="", timeout=120, cwd=None):
    """Runs a program executable through the launcher with the exact command line
    "<exe> <command_tail>"; returns its full 32-bit exit code. A crash or a hang fails the test."""
    command_line = '"' + wine_path(exe) + '"' + (" " + command_tail if command_tail else "")
    status, out, err = run_wine(LAUNCHER, "--timeout", str(timeout * 1000), command_line,
                                timeout=timeout + 30, cwd=cwd)
    for line in out.splitlines():
        if line.startswith("exit="):
            code = int(line[5:])
            if code >= 0x80000000:
                raise AssertionError(f"program crashed: exit code {code:#x}\n{err}")
            return code
    raise AssertionError(f"launcher gave no exit code (status {status}):\n{out}\n{err}")


def run_unit_case(case, folder_variable, folder):
    """Runs one case of the unit-test executable that writes its results into `folder`, named to
    it by the environment variable `folder_variable`; fails unless the case ran and passed."""
    unit_tests = os.path.join(HARNESS_DIR, "..", "unit_tests.exe")
    env = dict(os.environ, KALVO_TIME_LIMIT="120", **{folder_variable: wine_path(folder)})
    result = subprocess.run([WINE_RUN, unit_tests, "--gtest_filter=" + case], capture_output=True, text=True,
                            env=env, errors="replace")
    if result.returncode != 0 or "[  PASSED  ] 1 test." not in result.stdout or "SKIPPED" in result.stdout:
        raise AssertionError(f"{case} failed (status {result.returncode}):\n{result.stdout}\n{result.stderr}")


def exit_code_case(name, source, expected, timeout=60):
    """A test that builds the program and checks its exit code."""
    def test():
        exe = build_program(source, workdir(), name)
        code = run_program(exe, timeout=timeout)
        assert code == expected, f"exit {code}, expected {expected}"
    test.__name__ = "test_" + name
    return test


def main(tests):
    """Runs the given test functions; prints the plain closing line; exits non-zero on failure."""
    passed = failed = 0
    for test in tests:
        try:
            test()
            passed += 1
            print(f"ok   {test.__name__}")
        except Exception as error:  # a failing check names itself and the run goes on
            failed += 1
            print(f"FAIL {test.__name__}: {error}")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


# ---- Driving the windows of a running program (guidriver.exe) ----

def guidriver(*args, timeout=60):
    """Runs guidriver.exe with the given arguments; returns (status, stdout as bytes)."""
    env = dict(os.environ, KALVO_TIME_LIMIT=str(timeout))
    result = subprocess.run([WINE_RUN, GUIDRIVER, *map(str, args)], capture_output=True, env=env)
    return result.returncode, result.stdout


def _drive(*args):
    status, out = guidriver(*args)
    if status != 0:
        raise AssertionError(f"guidriver {' '.join(map(str, args))} failed (status {status})")
    return out


def find_window(class_name=None, title=None, parent=None, control_id=None, timeout=10):
    """The handle of the first top-level window (or descendant of parent) with this class, title
    and control id, waiting up to timeout seconds; None when there is none."""
    args = ["find", "--timeout", int(timeout * 1000)]
    if parent is not None:
        args += ["--parent", hex(parent)]
    if class_name is not None:
        args += ["--class", class_name]
    if title is not None:
        args += ["--title", title]
    if control_id is not None:
        args += ["--id", control_id]
    status, out = guidriver(*args, timeout=timeout + 30)
    for line in out.decode("latin-1").splitlines():
        if line.startswith("hwnd="):
            return int(line[5:], 16)
    if status not in (0, 1):
        raise AssertionError(f"guidriver find failed (status {status})")
    return None


def window_text(hwnd, encoding="cp1252"):
    """The text of a window or control (WM_GETTEXT), decoded from the given code page."""
    return _drive("text", hex(hwnd)).decode(encoding, errors="replace")


def post_key(hwnd, virtual_key, phase=None):
    """Posts WM_KEYDOWN and WM_KEYUP of a virtual key; phase "down" or "up" posts only that one."""
    _drive("key", hex(hwnd), virtual_key, *([phase] if phase else []))


def post_chars(hwnd, text):
    """Posts one WM_CHAR per character of text."""
    _drive("chars", hex(hwnd), text)


def post_mouse(hwnd, action, x, y):
    """Moves the cursor to client point (x, y) of the window and posts the mouse messages of
    action: move, down, up, click, rdown, rup, rclick or dblclick."""
    _drive("mouse", hex(hwnd), action, x, y)


def press_button(dialog, button):
    """Presses a button of a dialog, given by control id or by its text (without '&')."""
    _drive("button", hex(dialog), button)


def close_window(hwnd):
    """Posts WM_CLOSE."""
    _drive("close", hex(hwnd))


def resize_window(hwnd, width, height):
    """Gives the window a client area of width x height pixels, as dragging its frame would."""
    _drive("resize", hex(hwnd), width, height)


def capture_window(hwnd, path, print_window=False):
    """Saves the client area as a 24-bit BMP (from the window DC, or through PrintWindow);
    returns (width, height)."""
    out = _drive("capture", hex(hwnd), wine_path(path), *(["--print"] if print_window else []))
    size = out.decode("latin-1").strip().split("=", 1)[1]
    width, height = size.split("x")
    return int(width), int(height)


def read_bmp(path):
    """Reads a 24-bit BMP; returns (width, height, rows) with rows top-down of (r, g, b) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    if int.from_bytes(data[28:30], "little") != 24:
        raise AssertionError(f"{path} is not a 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


# ---- Programs that report through a file ----

def run_and_read(source_text, folder, file_name, name="program", timeout=120):
    """Builds a program from kalprog source text in folder, runs it there and reads back the file
    it wrote (file_name, relative to folder; the program names it itself, e.g. through
    wine_path). Returns (exit_code, bytes); bytes is None when the file does not exist."""
    path = os.path.join(folder, file_name)
    if os.path.exists(path):
        os.remove(path)
    exe = build_program(source_text, folder, name)
    code = run_program(exe, timeout=timeout, cwd=folder)
    if not os.path.exists(path):
        return code, None
    with open(path, "rb") as f:
        return code, f.read()
