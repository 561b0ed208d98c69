"""The main window as a running program shows it: its title, keys posted to it (Pause holds a
wait until the next key), and a close request that ends a waiting program with the code set
before."""
import os
import threading
import time

import harness

VK_PAUSE = 0x13
VK_SPACE = 0x20


def waiting_program(name, seconds):
    return f"""
function {name}
  iparam
    command_line
  oparam
    return_code
  .body
    return_code 41
    wait {seconds}
    return_code 42
"""


# Titles carry the process id: other tests' programs may show main windows at the same time.
def title(name):
    return f"{name}{os.getpid()}"


def start(source, name):
    exe = harness.build_program(source, harness.workdir(), name)
    result = {}
    runner = threading.Thread(target=lambda: result.setdefault("code", harness.run_program(exe, timeout=90)))
    runner.start()
    window = harness.find_window(class_name="KalvoProgClass", title=title(name.capitalize()), timeout=30)
    assert window is not None, "the main window did not appear"
    return runner, result, window


def test_title_is_the_main_function_name_and_close_ends_the_wait():
    runner, result, window = start(waiting_program(title("Lantern"), 30), "lantern")
    assert harness.window_text(window) == title("Lantern"), f"title {harness.window_text(window)!r}"
    began = time.monotonic()
    harness.close_window(window)
    runner.join(60)
    assert not runner.is_alive(), "the program did not end"
    assert time.monotonic() - began < 15, "the close did not end the wait at once"
    assert result.get("code") == 41, f"exit {result.get('code')}"


def test_pause_holds_the_wait_until_a_key():
    runner, result, window = start(waiting_program(title("Pauser"), 2), "pauser")
    harness.post_key(window, VK_PAUSE, "down")
    harness.post_chars(window, "ab")
    harness.post_mouse(window, "click", 5, 5)
    runner.join(6)
    assert runner.is_alive(), "the paused program ended its wait"
    harness.post_key(window, VK_SPACE)
    runner.join(30)
    assert not runner.is_alive(), "the key did not end the pause"
    assert result.get("code") == 42, f"exit {result.get('code')}"


if __name__ == "__main__":
    harness.main([test_title_is_the_main_function_name_and_close_ends_the_wait,
                  test_pause_holds_the_wait_until_a_key])
