"""Shared helpers of the end-to-end tests: build program executables with kalprog and run them
under Wine through the launcher, which reports the full 32-bit exit code."""
import os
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


def workdir():
    """A fresh folder for one test's files."""
    return tempfile.mkdtemp(prefix="kalvo-e2e-")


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
