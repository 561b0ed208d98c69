"""Programs that write their results to a file and read files that the test wrote: bytes,
integers of every width with their clamping, doubles, texts, positions, the file names and the
file error flag. Files are checked byte for byte."""
import math
import os
import re
import struct

import harness

MAIN = harness.MAIN_HEAD + "  .body\n"


def program(body):
    """A main function of the body's lines. Texts in the body become global text variables,
    since a text operand here is a variable read."""
    texts = []

    def variable(match):
        texts.append(match.group(0))
        return f"$t{len(texts) - 1}"

    body = re.sub(r'"(?:[^"\\]|\\.)*"', variable, body)
    declarations = "".join(f"text t{i} = {text}\n" for i, text in enumerate(texts))
    return declarations + MAIN + "".join("    " + line + "\n" for line in body.strip("\n").split("\n"))


def quoted(path):
    """A Windows path as a quoted text of the program source."""
    return '"' + harness.wine_path(path).replace("\\", "\\\\") + '"'


FOLDER = harness.workdir()
OUT = os.path.join(FOLDER, "out.bin")
IN = os.path.join(FOLDER, "in.bin")

# (command line, the bytes it writes)
WRITES = [
    ("file_bytes -128", struct.pack("<b", -128)),
    ("file_bytes 200", struct.pack("<b", 127)),
    ("file_bytes -129", struct.pack("<b", -128)),
    ("file_byteu 255", b"\xff"),
    ("file_byteu 300", b"\xff"),
    ("file_byteu -5", b"\x00"),
    ("file_byteu 2.5", b"\x02"),  # rounded half to even
    ("file_words -32768", struct.pack("<h", -32768)),
    ("file_words 40000", struct.pack("<h", 32767)),
    ("file_wordu 65535", struct.pack("<H", 65535)),
    ("file_wordu 70000", struct.pack("<H", 65535)),
    ("file_wordu -1", struct.pack("<H", 0)),
    ("file_int24s -8388608", b"\x00\x00\x80"),
    ("file_int24s -9000000", b"\x00\x00\x80"),
    ("file_int24s 8388607", b"\xff\xff\x7f"),
    ("file_int24s 74565", b"\x45\x23\x01"),  # low 16 bits first, then bits 16..23
    ("file_int24u 16777215", b"\xff\xff\xff"),
    ("file_int24u 20000000", b"\xff\xff\xff"),
    ("file_int24u -3", b"\x00\x00\x00"),
    ("file_dwords -2147483648", struct.pack("<i", -2147483648)),
    ("file_dwords 305419896", struct.pack("<i", 0x12345678)),
    ("file_dwords -1", struct.pack("<i", -1)),
    ("file_dwordu 4294967295", struct.pack("<I", 4294967295)),
    ("file_dwordu 2.5", struct.pack("<I", 3)),
    ("file_dwordu -1", struct.pack("<I", 0)),
    ("file_dwordu 4294967296.4", struct.pack("<I", 0)),
    ("file_dwordu 4294967301", struct.pack("<I", 5)),  # the low 32 bits
    ("file_double 1.5", struct.pack("<d", 1.5)),
    ("file_double -0.0", struct.pack("<d", -0.0)),
    ("file_double 1e300", struct.pack("<d", 1e300)),
    ("file_double -2.2250738585072014E-308", struct.pack("<d", -2.2250738585072014e-308)),
    ("file_double 0.1", struct.pack("<d", 0.1)),
    ('file_text0 "abc"', b"abc\x00"),
    ('file_text0 ""', b"\x00"),
    ('file_textline "one line"', b"one line\r\n"),
    ('file_textfix "abcdefghijkl"', b"abcdefghij"),  # the fixed length is 10
    ('file_textfix "ab"', b"ab" + b" " * 8),
]


def test_writes_every_width_bit_exactly():
    body = "file_write " + quoted(OUT) + "\n" + "\n".join(line for line, _ in WRITES)
    body += "\nreturn_code file_writeoff\n"
    expected = b"".join(data for _, data in WRITES)
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data is not None, "no file written"
    for offset, (line, part) in enumerate(WRITES):
        start = sum(len(p) for _, p in WRITES[:offset])
        got = data[start:start + len(part)]
        assert got == part, f"{line}: wrote {got.hex()}, expected {part.hex()}"
    assert data == expected, f"file has {len(data)} bytes, expected {len(expected)}"
    assert code == len(expected), f"write position {code}, expected {len(expected)}"


def test_write_position_moves_and_overwrites():
    body = f"""file_write {quoted(OUT)}
file_dwordu 4294967295
file_dwordu 4294967295
file_writeoff 2
file_byteu 7
file_writeoff -3
file_byteu 9
file_writeoff 8
file_byteu 1
return_code file_writeoff
"""
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data == b"\x09\xff\x07\xff\xff\xff\xff\xff\x01", data
    assert code == 9, code


def test_name_change_closes_and_flushes_the_write_file():
    # Reading the file just written sees its bytes: setting the read name flushed the write file.
    body = f"""file_write {quoted(OUT)}
file_byteu 77
file_byteu 78
file_read {quoted(OUT)}
file_readoff 1
return_code file_byteu
"""
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data == b"MN", data
    assert code == 78, code


def test_name_change_starts_at_position_0():
    body = f"""file_write {quoted(OUT)}
file_byteu 1
file_byteu 2
file_write {quoted(OUT)}
file_byteu 3
"""
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data == b"\x03\x02", data


def test_names_are_trimmed_and_read_back():
    path = harness.wine_path(OUT)
    body = f"""file_write "  {quoted(OUT)[1:-1]}  "
file_read " \\x09in.txt  "
file_text0 file_write
file_text0 file_read
return_code file_readoff
"""
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data == path.encode() + b"\x00in.txt\x00", data
    assert code == 0, code


# (Python's bytes in the read file, the reader, the double the program writes back)
READS = [
    (struct.pack("<b", -100), "file_bytes", -100.0),
    (b"\xf0", "file_byteu", 240.0),
    (struct.pack("<h", -12345), "file_words", -12345.0),
    (struct.pack("<H", 54321), "file_wordu", 54321.0),
    (b"\x00\x00\x80", "file_int24s", -8388608.0),
    (b"\xfe\xff\xff", "file_int24s", -2.0),
    (b"\x45\x23\x01", "file_int24u", 74565.0),
    (b"\xff\xff\xff", "file_int24u", 16777215.0),
    (struct.pack("<i", -2147483648), "file_dwords", -2147483648.0),
    (struct.pack("<I", 4294967295), "file_dwordu", 4294967295.0),
    (struct.pack("<d", -0.0), "file_double", -0.0),
    (struct.pack("<d", 6.02214076e23), "file_double", 6.02214076e23),
    (struct.pack("<d", 5e-324), "file_double", 5e-324),
    (struct.pack("<d", math.inf), "file_double", math.inf),
]


def test_reads_every_width_bit_exactly():
    with open(IN, "wb") as f:
        f.write(b"".join(data for data, _, _ in READS))
    body = f"file_read {quoted(IN)}\nfile_write {quoted(OUT)}\n"
    body += "".join(f"file_double {reader}\n" for _, reader, _ in READS)
    body += "return_code file_readoff\n"
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    assert data is not None and len(data) == 8 * len(READS), data
    for i, (_, reader, value) in enumerate(READS):
        got = data[8 * i:8 * i + 8]
        assert got == struct.pack("<d", value), f"{reader}: {got.hex()}, expected {value!r}"
    assert code == sum(len(d) for d, _, _ in READS), code


def test_read_value_reported_through_return_code():
    with open(IN, "wb") as f:
        f.write(b"skip" + struct.pack("<I", 0x7EDCBA98))
    body = f"file_read {quoted(IN)}\nfile_readoff 4\nreturn_code file_dwordu\n"
    exe = harness.build_program(program(body), FOLDER, "reader")
    assert harness.run_program(exe, cwd=FOLDER) == 0x7EDCBA98


def test_texts_read_back():
    with open(IN, "wb") as f:
        f.write(b"zero\x00a\rb\r\nc\n\rd\n" + b"fixed\x00 x  " + b"tail")
    body = f"""file_read {quoted(IN)}
file_write {quoted(OUT)}
file_textline file_text0
file_textline file_textline
file_textline file_textline
file_textline file_textline
file_textline file_textline
file_textline file_textfix
return_code file_readoff
file_textline file_textline
"""
    code, data = harness.run_and_read(program(body), FOLDER, "out.bin")
    # "a" CR then "b": the CR alone ends the line; "d" LF then "f": the LF alone.
    assert data == b"zero\r\na\r\nb\r\nc\r\nd\r\nfixed  x\r\ntail\r\n", data
    assert code == 25, code


def error_program(setup):
    return program(setup + """
if
  if_cond file_error
  then
    return_code 1
  else
    return_code 2
""")


ERRORS = [
    ("missing_read_file", f"file_read {quoted(os.path.join(FOLDER, 'missing.bin'))}\nreturn_code file_byteu", 1),
    ("name_of_spaces", 'file_read "   "\nreturn_code file_byteu', 1),
    ("read_past_the_end", f"file_read {quoted(IN)}\nfile_readoff 3\nreturn_code file_byteu", 1),
    ("read_inside_the_file", f"file_read {quoted(IN)}\nfile_readoff 2\nreturn_code file_byteu", 2),
    ("no_write_name", "file_byteu 5", 1),
    ("cleared_by_the_program", 'file_read ""\nreturn_code file_byteu\nfile_error false', 2),
    ("set_by_the_program", "file_error true", 1),
]


def test_file_error_flag():
    with open(IN, "wb") as f:
        f.write(b"abc")
    failures = []
    for name, setup, expected in ERRORS:
        exe = harness.build_program(error_program(setup), FOLDER, "error_" + name)
        code = harness.run_program(exe, cwd=FOLDER)
        if code != expected:
            failures.append(f"{name}: {code}, expected {expected}")
    assert not failures, "; ".join(failures)


if __name__ == "__main__":
    harness.main([
        test_writes_every_width_bit_exactly,
        test_write_position_moves_and_overwrites,
        test_name_change_closes_and_flushes_the_write_file,
        test_name_change_starts_at_position_0,
        test_names_are_trimmed_and_read_back,
        test_reads_every_width_bit_exactly,
        test_read_value_reported_through_return_code,
        test_texts_read_back,
        test_file_error_flag,
    ])
