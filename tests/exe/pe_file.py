"""Reads the parts of a 32-bit PE file that the exe checks look at: headers, imports, resources."""
import struct

IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
BASE_RELOCATION_DIRECTORY = 5
DELAY_IMPORT_DIRECTORY = 13


class BadFile(Exception):
    """The file is not a PE image this reader understands, or it is cut short."""


def unpack(fmt, data, offset):
    try:
        return struct.unpack_from(fmt, data, offset)
    except struct.error:
        raise BadFile(f'file ends inside a structure at offset {offset:#x}') from None


def c_string(data, offset):
    end = data.find(b'\0', offset)
    if offset >= len(data) or end < 0:
        raise BadFile(f'unterminated name at offset {offset:#x}')
    return data[offset:end].decode('latin-1')


def read_pe(data):
    """A dict with machine, characteristics, magic, subsystem, dll_characteristics, directories
    [(rva, size)] and sections."""
    if data[:2] != b'MZ':
        raise BadFile('no MZ header: not an exe')
    (pe_offset,) = unpack('<I', data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b'PE\0\0':
        raise BadFile('no PE signature')
    machine, section_count, _, _, _, optional_size, characteristics = unpack(
        '<HHIIIHH', data, pe_offset + 4)
    optional = pe_offset + 24
    (magic,) = unpack('<H', data, optional)
    pe = {'machine': machine, 'characteristics': characteristics, 'magic': magic,
          'subsystem': None, 'dll_characteristics': None, 'directories': [], 'sections': []}
    if magic != 0x10B:
        return pe  # not PE32: the checks stop at the header
    pe['subsystem'], pe['dll_characteristics'] = unpack('<HH', data, optional + 68)
    (directory_count,) = unpack('<I', data, optional + 92)
    for index in range(min(directory_count, 16)):
        pe['directories'].append(unpack('<II', data, optional + 96 + 8 * index))
    table = optional + optional_size
    for index in range(section_count):
        name, virtual_size, rva, raw_size, raw_offset = unpack('<8sIIII', data, table + 40 * index)
        pe['sections'].append((name.rstrip(b'\0').decode('latin-1'), rva,
                               max(virtual_size, raw_size), raw_size, raw_offset))
    return pe


def file_offset(pe, rva):
    for _, start, span, raw_size, raw_offset in pe['sections']:
        if start <= rva < start + span:
            if rva - start >= raw_size:
                raise BadFile(f"RVA {rva:#x} lies in a section's uninitialised tail")
            return raw_offset + rva - start
    raise BadFile(f'RVA {rva:#x} is in no section')


def directory(pe, index):
    if index < len(pe['directories']) and pe['directories'][index][0]:
        return pe['directories'][index]
    return None


def imported_dlls(pe, data):
    """Names of the DLLs the loader must find: normal and delay-loaded imports."""
    names = []
    for index, size, name_field in ((IMPORT_DIRECTORY, 20, 12), (DELAY_IMPORT_DIRECTORY, 32, 4)):
        entry = directory(pe, index)
        if entry is None:
            continue
        offset = file_offset(pe, entry[0])
        while True:
            record = data[offset:offset + size]
            if len(record) < size:
                raise BadFile('import table runs past the end of the file')
            if record == bytes(size):
                break
            (name_rva,) = unpack('<I', record, name_field)
            names.append(c_string(data, file_offset(pe, name_rva)))
            offset += size
    return names


def resources(pe, data):
    """{(type, name, language): bytes}; types and names are ints, or strings when named."""
    entry = directory(pe, RESOURCE_DIRECTORY)
    if entry is None:
        return {}
    base = file_offset(pe, entry[0])
    found = {}

    def label(value):
        if not value & 0x80000000:
            return value
        start = base + (value & 0x7FFFFFFF)
        (length,) = unpack('<H', data, start)
        return data[start + 2:start + 2 + 2 * length].decode('utf-16-le')

    def walk(offset, path, depth):
        if depth > 3:
            raise BadFile('resource tree is deeper than type/name/language')
        named, numbered = unpack('<HH', data, base + offset + 12)
        for index in range(named + numbered):
            name, target = unpack('<II', data, base + offset + 16 + 8 * index)
            key = path + (label(name),)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key, depth + 1)
            else:
                rva, size, _, _ = unpack('<IIII', data, base + target)
                start = file_offset(pe, rva)
                if start + size > len(data):
                    raise BadFile('resource type {} name {} language {:#06x} runs past the '
                                  'end of the file'.format(*key))
                found[key] = data[start:start + size]

    walk(0, (), 1)
    return found


def version_tree(data, offset=0):
    """One version-information node as (key, value bytes, [children]) plus where it ends."""
    length, value_length, kind = unpack('<HHH', data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise BadFile(f'version node at {offset:#x} has a bad length {length}')
    key_end = offset + 6
    while data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
        if key_end >= end:
            raise BadFile(f'version node at {offset:#x} has an unterminated key')
    key = data[offset + 6:key_end].decode('utf-16-le')
    value_start = align4(key_end + 2)
    # Text values count 16-bit characters, binary ones bytes.
    value_end = min(end, value_start + value_length * (2 if kind == 1 else 1))
    value = data[value_start:value_end]
    children = []
    child = align4(value_end)
    while child < end:
        node, child_end = version_tree(data, child)
        children.append(node)
        child = align4(child_end)
    return (key, value, children), end


def align4(offset):
    return (offset + 3) & ~3
