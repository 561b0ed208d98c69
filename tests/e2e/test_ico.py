"""ICO files between the engine and other tools: files made by ImageMagick and icotool read as the
right palette indexes, and the file the engine writes shows its colours in ImageMagick. The
reading and writing run in the unit test executable (IconFiles.ToolMade*, IconFiles.WriteFile*),
pointed at this test's folder."""
import os
import struct
import subprocess
import zlib

import harness

IMAGEMAGICK = "/usr/bin/convert"  # the first convert on PATH is not ImageMagick
ICOTOOL = "icotool"

# Base colours 0..19 of the runtime palette, each at its palette index 2 + 6 b.
BASE_COLOURS = [
    (255, 0, 0), (255, 72, 72), (255, 116, 116), (255, 166, 158), (255, 220, 210),
    (255, 114, 0), (255, 198, 150), (255, 182, 0), (255, 192, 96), (255, 255, 0),
    (255, 255, 128), (255, 255, 192), (178, 255, 0), (0, 255, 0), (128, 255, 128),
    (192, 255, 192), (0, 255, 146), (138, 255, 222), (0, 255, 255), (0, 186, 255),
]
TRANSPARENT = None


def pattern(side, colours, transparent_every=0):
    """Rows top-down of base-colour numbers (None: transparent) in a pattern without symmetry."""
    rows = []
    for y in range(side):
        row = []
        for x in range(side):
            if transparent_every and (x * 5 + y) % transparent_every == 0:
                row.append(TRANSPARENT)
            else:
                row.append((x + 3 * y + x * y) % colours)
        rows.append(row)
    return rows


def write_ppm(path, rows):
    side = len(rows)
    data = bytes(c for row in rows for b in row for c in BASE_COLOURS[b])
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (side, side) + data)


def write_png(path, rows):
    """An RGBA PNG; transparent pixels are black with alpha 0."""
    side = len(rows)
    raw = b"".join(b"\0" + bytes(c for b in row for c in ((0, 0, 0, 0) if b is None else BASE_COLOURS[b] + (255,)))
                   for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_expected(path, rows):
    """1024 palette indexes, rows bottom-up, a 16 x 16 image doubled; transparent is 0."""
    scale = 32 // len(rows)
    out = bytearray()
    for y in range(31, -1, -1):
        for x in range(32):
            b = rows[y // scale][x // scale]
            out.append(0 if b is None else 2 + 6 * b)
    with open(path, "wb") as f:
        f.write(out)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed:\n{result.stderr}")
    return result.stdout


def bit_depth(path):
    """The bit depths icotool lists for the file's images."""
    return [int(part.split("=")[1]) for part in run(ICOTOOL, "-l", path).split() if part.startswith("--bit-depth=")]


def make_tool_files(folder):
    """Each NAME.ico with its NAME.idx; returns the names."""
    def path(name):
        return os.path.join(folder, name)

    made = []
    # ImageMagick with a palette: 20 colours give 8 bits, 5 colours 4 bits.
    for name, colours, depth in (("magick8", 20, 8), ("magick4", 5, 4)):
        rows = pattern(32, colours)
        write_ppm(path(name + ".ppm"), rows)
        run(IMAGEMAGICK, path(name + ".ppm"), "-type", "Palette", path(name + ".ico"))
        assert bit_depth(path(name + ".ico")) == [depth], name
        write_expected(path(name + ".idx"), rows)
        made.append(name)
    # icotool from PNGs with transparent pixels (the mask): 8 and 4 bits.
    for name, colours, depth in (("icotool8", 20, 8), ("icotool4", 6, 4)):
        rows = pattern(32, colours, transparent_every=7)
        write_png(path(name + ".png"), rows)
        run(ICOTOOL, "-c", "-o", path(name + ".ico"), path(name + ".png"))
        assert bit_depth(path(name + ".ico")) == [depth], name
        write_expected(path(name + ".idx"), rows)
        made.append(name)
    # icotool with a 16 x 16 image alone (doubled), and beside a 32 x 32 one (which wins).
    small = pattern(16, 3)
    write_png(path("small.png"), small)
    run(ICOTOOL, "-c", "-o", path("icotool16.ico"), path("small.png"))
    write_expected(path("icotool16.idx"), small)
    large = pattern(32, 4)
    write_png(path("large.png"), large)
    run(ICOTOOL, "-c", "-o", path("icotool16and32.ico"), path("small.png"), path("large.png"))
    write_expected(path("icotool16and32.idx"), large)
    made += ["icotool16", "icotool16and32"]
    return made


def test_tool_made_files_read_as_palette_indexes():
    folder = harness.workdir()
    made = make_tool_files(folder)
    assert len(made) == 6
    harness.run_unit_case("IconFiles.ToolMadeFilesGiveTheirPaletteIndexes", "KALVO_ICO_FOLDER", folder)


def test_engine_file_shows_its_colours_in_imagemagick():
    folder = harness.workdir()
    harness.run_unit_case("IconFiles.WriteFileForOtherTools", "KALVO_ICO_FOLDER", folder)
    with open(os.path.join(folder, "engine.txt")) as f:
        want = dict((tuple(map(int, line.split(",")[:2])), line.split(",")[2].strip()) for line in f)
    assert len(want) == 1024
    got = {}
    for line in run(IMAGEMAGICK, os.path.join(folder, "engine.ico"), "txt:-").splitlines()[1:]:
        place, rest = line.split(":", 1)
        got[tuple(map(int, place.split(",")))] = rest.split()[1]
    assert len(got) == 1024, len(got)
    for place, colour in want.items():
        if colour.endswith("00"):  # transparent: only the alpha counts
            assert got[place].endswith("00"), (place, got[place])
        else:
            assert got[place] == colour, (place, got[place], colour)


if __name__ == "__main__":
    harness.main([test_tool_made_files_read_as_palette_indexes, test_engine_file_shows_its_colours_in_imagemagick])
