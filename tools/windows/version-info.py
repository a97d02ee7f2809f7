#!/usr/bin/env python3
"""Prints the version strings of a Windows binary as "key=value" lines.

    wrestool -x --raw --type=16 FILE | version-info.py

Walks VS_VERSIONINFO (read from standard input) and prints every string of its StringFileInfo
tables, prefixed with the table's language block ("080404b0/ProductName=...").
"""
import struct
import sys

data = sys.stdin.buffer.read()


def walk(offset, end, path):
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            return
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        # VS_VERSION_INFO / StringFileInfo / <language block> / <string>
        if kind == 1 and value_length and len(path) == 3:
            text = data[value_start:value_start + 2 * value_length].decode("utf-16-le")
            print(path[2] + "/" + key + "=" + text.rstrip("\0"))
        child = value_start + (2 * value_length if kind == 1 else value_length)
        walk((child + 3) & ~3, offset + length, path + [key])
        offset = (offset + length + 3) & ~3


walk(0, len(data), [])
