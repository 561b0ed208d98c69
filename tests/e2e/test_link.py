"""Linking program blocks into the built engine: the output is a valid image that carries the
block, and the engine's start-up accepts or refuses the block by its magic and size."""
import os
import struct
import subprocess

import harness

OBJDUMP = "i686-w64-mingw32-objdump"


def program_block(magic=b"KAL\x01", size=528):
    """A program header with 16 empty directory entries, cut or padded to `size` bytes."""
    head = magic + struct.pack("<iii", 2500, 528, 16) + bytes(16 * 32)
    return (head + bytes(max(0, size - len(head))))[:size]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def image_checksum(image):
    """(stored, recomputed) checksum of a PE image."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    field = pe + 24 + 64
    stored = struct.unpack_from("<I", image, field)[0]
    body = image[:field] + bytes(4) + image[field + 4:]
    padded = body + b"\0" * (len(body) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return stored, total + len(image)


def sections(image):
    """[(name, virtual size, address, raw size, raw pointer)] and the optional header offset."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional_size
    result = []
    for i in range(count):
        name, vsize, address, raw, pointer = struct.unpack_from("<8sIIII", image, table + 40 * i)
        result.append((name.rstrip(b"\0").decode("latin-1"), vsize, address, raw, pointer))
    return result, pe + 24


def check_image(exe, block):
    """The output's layout is sound, its checksum right, and the location words give `block`."""
    image = read(exe)
    dump = subprocess.run([OBJDUMP, "-p", exe], capture_output=True, text=True)
    assert dump.returncode == 0 and "pei-i386" in dump.stdout, f"objdump refuses {exe}:\n{dump.stderr}"
    stored, computed = image_checksum(image)
    assert stored == computed, f"checksum {stored:#x}, recomputed {computed:#x}"
    table, optional = sections(image)
    section_alignment, file_alignment = struct.unpack_from("<II", image, optional + 32)
    image_size = struct.unpack_from("<I", image, optional + 56)[0]
    end = 0
    for name, vsize, address, raw, pointer in table:
        assert address % section_alignment == 0 and address >= end, f"{name} at {address:#x}"
        assert raw % file_alignment == 0 and pointer % file_alignment == 0, f"{name} raw data"
        assert pointer + raw <= len(image), f"{name} runs past the file"
        end = -(-(address + (vsize or raw)) // section_alignment) * section_alignment
    assert image_size == end, f"SizeOfImage {image_size:#x}, sections end at {end:#x}"
    name, vsize, address, raw, pointer = table[-1]
    assert name == ".kalprg", f"last section is {name}"
    assert [s[0] for s in table].count(".kalprg") == 1
    data = next(s for s in table if s[0] == ".data")
    tag = image.find(b"KALVOLOC", data[4], data[4] + data[3])
    assert tag >= 0, "no location tag in .data"
    assert struct.unpack_from("<II", image, tag + 8) == (address, len(block))
    assert image[pointer:pointer + len(block)] == block, "section data differs from the block"


def link_and_run(block, name, engine=None):
    folder = harness.workdir()
    exe = harness.link_block(block, folder, name, engine=engine)
    check_image(exe, block)
    return harness.run_program(exe)


def test_engine_checksum_is_the_standard_one():
    stored, computed = image_checksum(read(harness.ENGINE))
    assert stored == computed, f"linker wrote {stored:#x}, recomputed {computed:#x}"


def test_start_up_verdicts():
    cases = [
        ("plain", program_block(), 0),
        ("scrambled", program_block(b"REL\x01"), 0),
        ("large", program_block(size=100 * 1024), 0),
        ("short", program_block(size=499), 251),
        ("bad_magic", program_block(b"KAX\x01"), 251),
        ("empty", b"", 251),
    ]
    failures = []
    for name, block, expected in cases:
        code = link_and_run(block, name)
        if code != expected:
            failures.append(f"{name}: exit {code}, expected {expected}")
    assert not failures, "; ".join(failures)


def test_relink_linked_program():
    folder = harness.workdir()
    first = harness.link_block(program_block(b"KAX\x01"), folder, "first")
    block = program_block(size=700)
    second = harness.link_block(block, folder, "second", engine=first)
    check_image(second, block)
    assert len(sections(read(second))[0]) == len(sections(read(first))[0])
    assert harness.run_program(second) == 0


def test_other_engine():
    assert link_and_run(program_block(), "wide", engine=harness.ENGINE1920) == 0


def test_refuses_non_engine():
    folder = harness.workdir()
    fake = os.path.join(folder, "fake.exe")
    with open(fake, "wb") as f:
        f.write(b"MZ" + bytes(200))
    block = os.path.join(folder, "p.kalprg")
    with open(block, "wb") as f:
        f.write(program_block())
    result = harness.kalprog("link", fake, block, "-o", os.path.join(folder, "out.exe"), check=False)
    assert result.returncode != 0 and result.stderr.strip(), "a broken engine was accepted"


if __name__ == "__main__":
    harness.main([test_engine_checksum_is_the_standard_one, test_start_up_verdicts,
                  test_relink_linked_program, test_other_engine, test_refuses_non_engine])
