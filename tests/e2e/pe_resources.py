"""Reads resources out of a Windows program's file, natively: the version
resource and Renewer's key resource, as Windows would find them.

The resource section is a tree of directories, type, then name or id, then
language; each leaf points at its data by relative virtual address, which the
section table turns into a file offset.
"""
import struct

RT_RCDATA = 10
RT_VERSION = 16


def _sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a Windows program")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    sections = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(count)]
    return resource_rva, sections  # (virtual size, rva, raw size, raw offset)


def _offset(sections, rva):
    for virtual_size, start, raw_size, raw in sections:
        if start <= rva < start + max(virtual_size, raw_size):
            return raw + rva - start
    raise ValueError("address 0x%x is in no section" % rva)


def _entries(data, base, directory):
    named, ids = struct.unpack_from("<12xHH", data, base + directory)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
        if name & 0x80000000:
            at = base + (name & 0x7FFFFFFF)
            length = struct.unpack_from("<H", data, at)[0]
            name = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        yield name, target


def resources(data):
    """{(type, name, language): bytes} for every resource of the program."""
    resource_rva, sections = _sections(data)
    if resource_rva == 0:
        return {}
    base = _offset(sections, resource_rva)
    found = {}
    for kind, kind_dir in _entries(data, base, 0):
        for name, name_dir in _entries(data, base, kind_dir & 0x7FFFFFFF):
            for language, leaf in _entries(data, base, name_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                at = _offset(sections, rva)
                found[(kind, name, language)] = data[at:at + size]
    return found


def key_resource(data, name="RENEWER_PUBLIC_KEY"):
    """The RENEWER_PUBLIC_KEY resource's bytes (or another RT_RCDATA resource's), or None."""
    for (kind, found, _), value in resources(data).items():
        if kind == RT_RCDATA and found == name:
            return value
    return None


def product_resource(program):
    """The RENEWER_PRODUCT resource's bytes of the program file, or None."""
    with open(program, "rb") as f:
        return key_resource(f.read(), "RENEWER_PRODUCT")


def _align(n):
    return (n + 3) & ~3


def _version_node(block, at):
    """One node of VS_VERSIONINFO: (key, value bytes, is text, children, end).

    A node is: uint16 length (the whole node, children included), uint16
    value length (in UTF-16 units when the value is text, else in bytes),
    uint16 type (1 text, 0 binary), the key in UTF-16 ended by a NUL, padding
    to 4 bytes, the value, padding to 4 bytes, then the child nodes. The root
    is "VS_VERSION_INFO" with VS_FIXEDFILEINFO as its value; its children are
    "StringFileInfo" (tables of text values) and "VarFileInfo"."""
    length, value_length, is_text = struct.unpack_from("<HHH", block, at)
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = block[value_at:value_at + value_size]
    children = []
    child = _align(value_at + value_size)
    while child < at + length:
        node = _version_node(block, child)
        children.append(node)
        child = _align(node[4])
    return key, value, is_text, children, at + length


def version_info(data):
    """The version resource: {"FileVersionNumbers": (a, b, c, d),
    "ProductVersionNumbers": ..., and each StringFileInfo text by name}."""
    blocks = [v for (kind, _, _), v in resources(data).items() if kind == RT_VERSION]
    if len(blocks) != 1:
        raise ValueError("%d version resources" % len(blocks))
    key, fixed, _, children, _ = _version_node(blocks[0], 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise ValueError("not a VS_VERSION_INFO block")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", fixed, 8)
    info = {"FileVersionNumbers": (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
            "ProductVersionNumbers": (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)}
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, strings, _ in tables:
            for name, value, _, _, _ in strings:
                info[name] = value.decode("utf-16-le").rstrip("\0")
    return info
