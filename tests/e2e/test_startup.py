"""Start-up of the engine as a user meets it: the delivered executables run their program and
end with its exit code, damaged or short program blocks end with 251, and the engine needs no
system library beyond the ones every Windows has."""
import os
import struct

import harness

EXAMPLE_SOURCE = os.path.join(harness.SOURCE_DIR, "examples", "example.kal")


def assembled_block(folder, *options):
    """The example program assembled to a block; returns its bytes."""
    path = os.path.join(folder, "example.kalprg")
    harness.kalprog("assemble", *options, EXAMPLE_SOURCE, "-o", path)
    with open(path, "rb") as f:
        return f.read()


def test_both_engines_run_their_example():
    for engine in (harness.ENGINE, harness.ENGINE1920):
        code = harness.run_program(engine)
        assert code == 0, f"{os.path.basename(engine)} ended with {code}"


def test_program_blocks_are_checked_before_loading():
    folder = harness.workdir()
    block = assembled_block(folder)
    assert len(block) >= 500, "the example block is meant to pass the size check"
    cases = [
        ("intact", block, 0),
        ("short", (block + bytes(499))[:499], 251),
        ("bad_magic", b"KAX" + block[3:], 251),
        ("bad_version", block[:3] + b"\x02" + block[4:], 251),
        ("lower_case_magic", b"kal" + block[3:], 251),
    ]
    failures = []
    for name, data, expected in cases:
        code = harness.run_program(harness.link_block(data, folder, name))
        if code != expected:
            failures.append(f"{name}: exit {code}, expected {expected}")
    assert not failures, "; ".join(failures)


def test_scrambled_program_is_accepted():
    folder = harness.workdir()
    block = assembled_block(folder, "--scramble")
    assert block[:4] == b"REL\x01", f"scrambled block starts {block[:4]!r}"
    code = harness.run_program(harness.link_block(block, folder, "scrambled"))
    assert code == 0, f"exit {code}"


ALLOWED_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll", "comdlg32.dll",
    "shell32.dll", "winmm.dll", "ole32.dll", "oleaut32.dll", "msacm32.dll", "msvcrt.dll",
    "version.dll", "winspool.drv",
}
# Loaded by name when first needed, so that the engine starts where they are missing.
LOADED_BY_NAME = {
    "ddraw.dll", "d3d8.dll", "opengl32.dll", "dsound.dll", "wsock32.dll", "ws2_32.dll",
    "riched32.dll", "dplayx.dll",
}


def imported_dlls(path):
    """Names of the DLLs in a 32-bit PE image's import directory, lower case."""
    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0", "no PE signature"
    section_count, = struct.unpack_from("<H", image, pe + 6)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    assert struct.unpack_from("<H", image, optional)[0] == 0x10B, "not a 32-bit image"
    import_rva, import_size = struct.unpack_from("<II", image, optional + 96 + 8)
    sections = []
    for i in range(section_count):
        header = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", image, header + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))

    def offset_of(rva):
        for address, size, raw in sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise AssertionError(f"RVA {rva:#x} lies in no section")

    names = []
    if import_rva == 0:
        return names
    entry = offset_of(import_rva)
    while True:
        fields = struct.unpack_from("<IIIII", image, entry)
        if not any(fields):
            break
        name_at = offset_of(fields[3])
        names.append(image[name_at:image.index(b"\0", name_at)].decode("ascii").lower())
        entry += 20
    return names


def test_engine_imports_only_common_system_libraries():
    for engine in (harness.ENGINE, harness.ENGINE1920):
        names = imported_dlls(engine)
        assert "kernel32.dll" in names, f"{engine}: import directory not found ({names})"
        unexpected = set(names) - ALLOWED_DLLS
        assert not unexpected, f"{os.path.basename(engine)} imports {sorted(unexpected)}"
        assert not set(names) & LOADED_BY_NAME


if __name__ == "__main__":
    harness.main([
        test_both_engines_run_their_example,
        test_program_blocks_are_checked_before_loading,
        test_scrambled_program_is_accepted,
        test_engine_imports_only_common_system_libraries,
    ])
