"""Damaged program blocks linked into the engine: each one must end with 251 (refused before
anything is loaded) or run normally; never a crash and never a hang. The corpus starts
from a valid block made by kalprog (variables of each kind, texts in three languages, two
functions, icons and a map) with backgrounds, a sprite, sounds and music added here."""
import concurrent.futures
import os
import random
import struct

import harness

SOURCE = """\
.languages en cs pl
.icon grass = fill 80
.icon sky = fill 134
.map world = 4 3 fill grass
text title = "Damage corpus" cs:"Poškozený korpus" pl:"Uszkodzony"
real speed = 2.5
logic ready = true
picture tile = grass
map area = world
list
  list_size 3
  list_index = 1
  real scores = 7
  text labels = "label" cs:"popisek"
function main
  iparam
    command_line
  oparam
    return_code
  real counter = 0
  list
    list_size 4
    real samples = 0.5
  .body
    comment "The exit code of the program"
    return_code 0
function helper
  iparam
    real x = 1
  oparam
    real y = 0
  text note = "note" pl:"notatka"
  .body
    comment "nothing"
"""

HEADER_SIZE, ENTRY_SIZE, SECTIONS = 16, 32, 16
IMPORT, GLOBAL, LOCAL, PROGRAM, REAL, TEXT, BOOL = 0, 2, 3, 4, 6, 7, 8
PICTURE, MAP, BACKGRND, SPRITE, SOUND, MUSIC, PALETTE = 9, 10, 11, 12, 13, 14, 15
TIMEOUT = 20  # seconds per run; a start takes well under one
REFUSED, RAN = 251, 0


def entry_at(section):
    return HEADER_SIZE + ENTRY_SIZE * section


def directory(block):
    """[(offset of the data, size, count)] of the 16 sections."""
    at = struct.unpack_from("<i", block, 8)[0]
    sections = []
    for k in range(SECTIONS):
        size, count = struct.unpack_from("<ii", block, entry_at(k))
        sections.append((at, size, count))
        at += size
    return sections


def with_records(block, records):
    """The block with records appended to sections: {section: [bytes, ...]}."""
    data = bytearray(block[:HEADER_SIZE + ENTRY_SIZE * SECTIONS])
    body = b""
    for k, (at, size, count) in enumerate(directory(block)):
        added = records.get(k, [])
        body += block[at:at + size] + b"".join(added)
        struct.pack_into("<ii", data, entry_at(k), size + sum(map(len, added)), count + len(added))
    return bytes(data) + block[len(data):directory(block)[0][0]] + body


def media_records():
    """Backgrounds, a sprite of 2 phases x 2 directions, a PCM and a compressed sound, music."""
    def packed(n, byte):
        return struct.pack("<i", n) + bytes([byte]) * n
    backgrounds = [struct.pack("<ii", 64, 48) + packed(5, 9), struct.pack("<ii", 1, 1) + packed(0, 0)]
    sprite = struct.pack("<iiiHHiid", 2, 2, 3, 32, 40, 110, 7, 4.0) + b"".join(packed(3, p) for p in range(4))
    pcm = struct.pack("<iiHBB", 4, 22050, 1, 1, 16) + bytes(4)
    wave = struct.pack("<HHIIHHH", 0x55, 2, 44100, 16000, 1, 0, 2) + b"\x01\x02"
    mp3 = struct.pack("<iiHBB", len(wave) + 3, 44100, 0x55, 2, 0) + wave + b"\xff\xfb\x90"
    music = struct.pack("<i", 14) + b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    return {BACKGRND: backgrounds, SPRITE: [sprite], SOUND: [pcm, mp3], MUSIC: [music]}


def base_block(folder, source_text=SOURCE):
    path = os.path.join(folder, "base.kalprg")
    source = os.path.join(folder, "base.kal")
    with open(source, "w", encoding="utf-8") as f:
        f.write(source_text)
    harness.kalprog("assemble", source, "-o", path)
    with open(path, "rb") as f:
        return with_records(f.read(), media_records())


def put_int(block, at, value):
    data = bytearray(block)
    struct.pack_into("<i", data, at, value)
    return bytes(data)


def or_byte(block, at, bits):
    data = bytearray(block)
    data[at] |= bits
    return bytes(data)


def run_case(folder, index, name, data, allowed):
    """None when the run ended with an allowed code, else a line saying what happened."""
    stem = f"case{index:03d}"
    try:
        exe = harness.link_block(data, folder, stem)
        try:
            code = harness.run_program(exe, timeout=TIMEOUT)
        finally:
            for suffix in (".exe", ".kalprg"):
                if os.path.exists(os.path.join(folder, stem + suffix)):
                    os.remove(os.path.join(folder, stem + suffix))
    except AssertionError as error:  # a crash or a time-out
        return f"{name}: {str(error).splitlines()[0]}"
    return None if code in allowed else f"{name}: exit {code}, expected {sorted(allowed)}"


def run_all(cases):
    """Runs (name, data, allowed codes) cases eight at a time; fails with every bad one."""
    folder = harness.workdir()
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda c: run_case(folder, c[0], *c[1]), enumerate(cases)))
    failures = [r for r in results if r]
    assert not failures, f"{len(failures)} of {len(cases)}:\n  " + "\n  ".join(failures)


def targeted_cases(block):
    sections = directory(block)
    cases = [("intact", block, {RAN})]
    # Every section: its size past the block, negative, and a negative count.
    for k in range(SECTIONS):
        cases.append((f"section {k} size +1", put_int(block, entry_at(k), sections[k][1] + 1), {REFUSED}))
        cases.append((f"section {k} size -1", put_int(block, entry_at(k), -1), {REFUSED}))
        cases.append((f"section {k} count -1", put_int(block, entry_at(k) + 4, -1), {REFUSED}))
    # Counts that walk past their sections.
    for k in (REAL, TEXT, BOOL, PICTURE, MAP, BACKGRND, SPRITE, SOUND, MUSIC, GLOBAL, LOCAL, PROGRAM):
        count = sections[k][2]
        cases.append((f"section {k} count +1", put_int(block, entry_at(k) + 4, count + 1), {REFUSED}))
        cases.append((f"section {k} count huge", put_int(block, entry_at(k) + 4, 0x7FFFFFFF), {REFUSED}))
    # One of the middle sections far past the end.
    cases.append(("MAP past the block", put_int(block, entry_at(MAP), sections[MAP][1] + 100000), {REFUSED}))
    cases += [
        ("data offset -1", put_int(block, 8, -1), {REFUSED}),
        ("data offset inside the directory", put_int(block, 8, 527), {REFUSED}),
        ("data offset past the block", put_int(block, 8, len(block) + 1), {REFUSED}),
        ("language blocks -1", put_int(block, entry_at(TEXT) + 20, -1), {REFUSED}),
        ("language blocks +1", put_int(block, entry_at(TEXT) + 20, 4), {REFUSED}),
        ("first string length -1", put_int(block, sections[TEXT][0] + 8, -1), {REFUSED}),
        ("first string length huge", put_int(block, sections[TEXT][0] + 8, 0x7FFFFFF0), {REFUSED}),
        ("icon size -1", put_int(block, sections[PICTURE][0], -1), {REFUSED}),
        ("map width -1", put_int(block, sections[MAP][0], -1), {REFUSED}),
        ("map height 0", put_int(block, sections[MAP][0] + 4, 0), {REFUSED}),
        ("background width 40000", put_int(block, sections[BACKGRND][0], 40000), {REFUSED}),
        ("background pixels -1", put_int(block, sections[BACKGRND][0] + 8, -1), {REFUSED}),
        ("sprite phases 0", put_int(block, sections[SPRITE][0], 0), {REFUSED}),
        ("sprite directions -1", put_int(block, sections[SPRITE][0] + 4, -1), {REFUSED}),
        ("sprite resting phases 0", put_int(block, sections[SPRITE][0] + 8, 0), {REFUSED}),
        ("sprite picture size -1", put_int(block, sections[SPRITE][0] + 32, -1), {REFUSED}),
        ("sound size -1", put_int(block, sections[SOUND][0], -1), {REFUSED}),
        ("sound rate 0", put_int(block, sections[SOUND][0] + 4, 0), {REFUSED}),
        ("music size -1", put_int(block, sections[MUSIC][0], -1), {REFUSED}),
    ]
    # Each tree: a has-children flag on its last item; negative indexes in its first item.
    for k in (GLOBAL, LOCAL, PROGRAM):
        at, size, count = sections[k]
        cases.append((f"tree {k}: has-children on the last item", or_byte(block, at + size - 32, 1), {REFUSED}))
        cases.append((f"tree {k}: next-sibling on the last item", or_byte(block, at + size - 32, 2), {REFUSED}))
        for field, label in ((8, "referenced index"), (16, "data index"), (20, "icon index"), (24, "name")):
            cases.append((f"tree {k}: {label} -7", put_int(block, at + field, -7), {RAN}))
            cases.append((f"tree {k}: {label} huge", put_int(block, at + field, 0x7FFFFFFF), {RAN}))
    return cases


def test_targeted_damage_is_refused_and_harmless_changes_run():
    folder = harness.workdir()
    cases = targeted_cases(base_block(folder))
    # Lists whose copies or call frame cannot fit in memory.
    for name, old, new, expected in (
            ("global list of 99999999", "list_size 3", "list_size 99999999", REFUSED),
            ("local list of 99999999", "list_size 4", "list_size 99999999", REFUSED),
            ("global list of 100000", "list_size 3", "list_size 100000", RAN)):
        cases.append((name, base_block(folder, SOURCE.replace(old, new)), {expected}))
    run_all(cases)


def test_every_truncation_is_refused():
    block = base_block(harness.workdir())
    lengths = sorted({len(block) * i // 60 for i in range(60)} | {527, 528, len(block) - 1})
    run_all([(f"cut to {n} bytes", block[:n], {REFUSED}) for n in lengths])


def test_random_mutations_never_crash_or_hang():
    block = base_block(harness.workdir())
    rng = random.Random(1103)
    cases = []
    for i in range(150):
        data = bytearray(block)
        for _ in range(rng.randint(1, 4)):
            at = rng.randrange(len(data))
            kind = rng.randrange(3)
            if kind == 0:
                data[at] = rng.randrange(256)
            elif kind == 1:
                data[at] ^= 1 << rng.randrange(8)
            else:
                word = rng.choice((-1, 0, 1, 0x7FFFFFFF, -0x80000000, rng.randrange(1 << 32) - (1 << 31)))
                struct.pack_into("<i", data, min(at & ~3, len(data) - 4), word)
        # A mutated literal may change the code the program returns.
        cases.append((f"mutation {i}", bytes(data), set(range(REFUSED + 1))))
    run_all(cases)


if __name__ == "__main__":
    harness.main([
        test_targeted_damage_is_refused_and_harmless_changes_run,
        test_every_truncation_is_refused,
        test_random_mutations_never_crash_or_hang,
    ])
