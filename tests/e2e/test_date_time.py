"""Date and time instructions compiled from program items: a program writes time values, their
parts and their texts to a file; the test compares them with Python's datetime. Nothing here
depends on the time zone: time values built from parts take no zone, and the zone conversions are
only checked against each other and against the UTC clock."""
import datetime
import os
import struct

import harness

MAIN = harness.MAIN_HEAD + "  .body\n"

EPOCH = datetime.datetime(1601, 1, 1)
FOLDER = harness.workdir()
OUT = os.path.join(FOLDER, "out.bin")
SLOTS = ["year", "month", "day", "hour", "minute", "second", "millisecond"]
PARTS = ["year", "month", "day", "weekday", "hour", "minute", "second", "millisecond"]
TEXTS = ["dmy", "mdy", "ymd", "hms", "12h"]


def program(lines):
    quoted = '"' + harness.wine_path(OUT).replace("\\", "\\\\") + '"'
    body = [f"file_write $out"] + lines
    return f"text out = {quoted}\n" + MAIN + "".join("    " + line + "\n" for line in body)


def indent(lines, depth=1):
    return ["  " * depth + line for line in lines]


def time_make(parts):
    """A time_make item with the given slots (None leaves a slot out)."""
    lines = ["time_make"]
    for name, value in zip(SLOTS, parts):
        if value is not None:
            lines.append(f"  time_make_{name} {value}")
    return lines


def seconds(dt):
    return (dt - EPOCH) / datetime.timedelta(seconds=1)


def texts(dt):
    h12 = dt.hour % 12 or 12
    return [f"{dt.day:2d}.{dt.month:02d}.{dt.year:04d}", f"{dt.month:2d}/{dt.day:02d}/{dt.year:04d}",
            f"{dt.year:04d}-{dt.month:02d}-{dt.day:02d}", f"{dt.hour:2d}:{dt.minute:02d}:{dt.second:02d}",
            f"{h12:2d}:{dt.minute:02d}:{dt.second:02d}" + ("a" if dt.hour < 12 else "p")]


def parts(dt):
    return [dt.year, dt.month, dt.day, dt.isoweekday() % 7, dt.hour, dt.minute, dt.second,
            dt.microsecond // 1000]


def last_day(year, month):
    import calendar
    return calendar.monthrange(year, month)[1]


# (slots given, the date and time they name, or None when they name no day: the result 0)
CASES = [
    ([None] * 7, EPOCH),
    ([2024, 3, 5, 7, 8, 9, 10], datetime.datetime(2024, 3, 5, 7, 8, 9, 10000)),
    ([2024, 3, 5, 19, 8, 9, 0], datetime.datetime(2024, 3, 5, 19, 8, 9)),
    ([2024, 3, 5, 0, 30, 0, 0], datetime.datetime(2024, 3, 5, 0, 30)),
    ([2024, 2, 29, 23, 59, 59, 999], datetime.datetime(2024, 2, 29, 23, 59, 59, 999000)),
    ([2024, 2, 31, 12, None, None, None], datetime.datetime(2024, 2, last_day(2024, 2), 12)),
    ([2024, 12, 31, 23, 59, 59, 999], datetime.datetime(2024, 12, 31, 23, 59, 59, 999000)),
    ([2024, 13, 40, -4, 75, -1, 5000], datetime.datetime(2024, 12, 31, 0, 59, 0, 999000)),
    ([2023, 2, 28, 6, 0, 0, 1], datetime.datetime(2023, 2, 28, 6, 0, 0, 1000)),
    ([2023, 2, 31, None, None, None, None], datetime.datetime(2023, 2, 28)),
    ([2023, 2, 30, None, None, None, None], None),
    ([2023, 2, 29, None, None, None, None], None),
    ([2000, 2, 29, 10, 0, 1, 0], datetime.datetime(2000, 2, 29, 10, 0, 1)),
    ([2000, 2, 31, None, None, None, None], datetime.datetime(2000, 2, 29)),
    ([1900, 2, 28, 23, 59, 59, 999], datetime.datetime(1900, 2, 28, 23, 59, 59, 999000)),
    ([1900, 2, 29, None, None, None, None], None),
    ([1900, 2, 31, None, None, None, None], datetime.datetime(1900, 2, last_day(1900, 2))),
    ([1900, 12, 31, 23, 59, 59, 999], datetime.datetime(1900, 12, 31, 23, 59, 59, 999000)),
    ([1600, 12, 31, None, None, None, None], datetime.datetime(1601, 12, 31)),
    ([1600, 2, 29, None, None, None, None], None),
    ([2100, 2, 31, None, None, None, None], datetime.datetime(2100, 2, 28)),
    ([9999, 12, 31, 23, 59, 59, 999], datetime.datetime(9999, 12, 31, 23, 59, 59, 999000)),
    ([12000, 4, 31, None, None, None, None], datetime.datetime(9999, 4, 30)),
]


def case_lines(given):
    lines = ["file_double"] + indent(time_make(given))
    for part in PARTS:
        lines += ["file_double", f"  time_{part}"] + indent(time_make(given), 2)
    for text in TEXTS:
        lines += ["file_textline", f"  time_text_{text}"] + indent(time_make(given), 2)
    return lines


def test_built_times_their_parts_and_texts():
    lines = []
    for given, _ in CASES:
        lines += case_lines(given)
    code, data = harness.run_and_read(program(lines), FOLDER, "out.bin")
    assert data is not None, "no file written"
    failures = []
    offset = 0
    for given, expected in CASES:
        value = struct.unpack_from("<d", data, offset)[0]
        got_parts = list(struct.unpack_from("<8d", data, offset + 8))
        offset += 72
        got_texts = []
        for _ in TEXTS:
            end = data.index(b"\r\n", offset)
            got_texts.append(data[offset:end].decode("ascii"))
            offset = end + 2
        dt = expected or EPOCH
        want = seconds(expected) if expected else 0.0
        if (value != 0.0 if expected is None else abs(value - want) > 1e-4):
            failures.append(f"{given}: value {value!r}, expected {want!r}")
        if got_parts != parts(dt):
            failures.append(f"{given}: parts {got_parts}, expected {parts(dt)}")
        if got_texts != texts(dt):
            failures.append(f"{given}: texts {got_texts}, expected {texts(dt)}")
    assert offset == len(data), f"{len(data) - offset} bytes left over"
    assert not failures, "\n".join(failures)


def test_odd_time_values_give_the_first_day():
    # Negative values, and values beyond the 64-bit file time, are taken as 0.
    values = ["-5", "-1e300", "1e300"]
    lines = []
    for value in values:
        for part in PARTS:
            lines += ["file_double", f"  time_{part} {value}"]
        lines += ["file_textline", f"  time_text_ymd {value}"]
    code, data = harness.run_and_read(program(lines), FOLDER, "out.bin")
    record = struct.pack("<8d", *parts(EPOCH)) + b"1601-01-01\r\n"
    assert data == record * len(values), data


def test_clocks_and_zone_conversions():
    reference = seconds(datetime.datetime(2024, 1, 15, 12, 0, 0))
    lines = ["file_double", "  time_to_utc", "    time_now",
             "file_double", "  time_to_local", "    time_to_utc " + repr(reference),
             "file_double", "  -", "    time_to_utc " + repr(reference), "    " + repr(reference),
             "file_double", "  precise_time",
             "file_double", "  precise_time"]
    before = seconds(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))
    code, data = harness.run_and_read(program(lines), FOLDER, "out.bin")
    after = seconds(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))
    utc_now, back, offset, precise1, precise2 = struct.unpack("<5d", data)
    assert before - 2 <= utc_now <= after + 2, (before, utc_now, after)
    assert back == reference, (back, reference)
    assert offset % 900 == 0 and abs(offset) <= 15 * 3600, offset
    assert 0 < precise1 <= precise2, (precise1, precise2)


if __name__ == "__main__":
    harness.main([
        test_built_times_their_parts_and_texts,
        test_odd_time_values_give_the_first_day,
        test_clocks_and_zone_conversions,
    ])
