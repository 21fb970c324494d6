"""Checks the shipped tipball.exe: a 32-bit GUI exe that imports KnownDLLs only, with the
manifest and the header flags Windows expects, its icon and its Chinese (PRC) version information.

    python3 tests/exe/check_exe.py build/win/tipball.exe

Prints a short summary; exits 1 with one line per fault when anything is off.
"""
import fnmatch
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pe_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), 'res'))
import make_version  # noqa: E402  (the expected version comes from the VERSION file)

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
RESOURCE_TYPES = {1: 'RT_CURSOR', 2: 'RT_BITMAP', 3: 'RT_ICON', 4: 'RT_MENU', 5: 'RT_DIALOG',
                  6: 'RT_STRING', 9: 'RT_ACCELERATOR', 10: 'RT_RCDATA', 12: 'RT_GROUP_CURSOR',
                  14: 'RT_GROUP_ICON', 16: 'RT_VERSION', 24: 'RT_MANIFEST'}

# The import table, as a table: what the program needs, and what it may come to need. All are
# KnownDLLs, which Windows always takes from the system folder.
IMPORTS = {'kernel32.dll': 'needed', 'user32.dll': 'needed', 'shell32.dll': 'needed',
           'msvcrt.dll': 'needed', 'gdi32.dll': 'allowed', 'advapi32.dll': 'allowed'}
# DLLs every Windows has but looks for in the exe's folder first: a planted copy would run in our
# process. Anything else would have to ship beside the exe.
SYSTEM_DLLS = ('winmm.dll', 'comctl32.dll', 'comdlg32.dll', 'ole32.dll', 'oleaut32.dll',
               'shlwapi.dll', 'ntdll.dll', 'version.dll', 'ucrtbase.dll', 'api-ms-win-crt-*.dll',
               'api-ms-win-core-*.dll')

# DllCharacteristics: ASLR, DEP, and no Remote Desktop compatibility shims.
DLL_FLAGS = (('DYNAMIC_BASE', 0x0040), ('NX_COMPAT', 0x0100), ('TERMINAL_SERVER_AWARE', 0x8000))
IMAGE_FILE_RELOCS_STRIPPED = 0x0001

MANIFEST_ID = 1
ASM_V1 = '{urn:schemas-microsoft-com:asm.v1}'
ASM_V3 = '{urn:schemas-microsoft-com:asm.v3}'
COMPATIBILITY = '{urn:schemas-microsoft-com:compatibility.v1}'
SETTINGS_2005 = '{http://schemas.microsoft.com/SMI/2005/WindowsSettings}'
SETTINGS_2016 = '{http://schemas.microsoft.com/SMI/2016/WindowsSettings}'
PRIVILEGES = f'{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/'
SETTINGS = f'{ASM_V3}application/{ASM_V3}windowsSettings/'
COMMON_CONTROLS = 'Microsoft.Windows.Common-Controls'
DEPENDENCY = f'{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity'
VERSION_TEXT, _numbers = make_version.read_version()
VERSION_NUMBERS = (_numbers[0] << 16 | _numbers[1], _numbers[2] << 16 | _numbers[3])  # 32-bit halves
# (what, element path under <assembly>, attribute or None for the text, accepted values). The
# namespaces are part of each path: Windows ignores an element in the wrong one.
MANIFEST_VALUES = (
    ('assembly version', ASM_V1 + 'assemblyIdentity', 'version', ('.'.join(map(str, _numbers)),)),
    ('execution level', PRIVILEGES + ASM_V3 + 'requestedExecutionLevel', 'level', ('asInvoker',)),
    ('uiAccess', PRIVILEGES + ASM_V3 + 'requestedExecutionLevel', 'uiAccess', ('false',)),
    ('dpiAwareness', SETTINGS + SETTINGS_2016 + 'dpiAwareness', None, ('PerMonitorV2',)),
    ('dpiAware', SETTINGS + SETTINGS_2005 + 'dpiAware', None, ('true/pm',)),
    ('Common Controls type', DEPENDENCY, 'type', ('win32',)),
    ('Common Controls version', DEPENDENCY, 'version', ('6.0.0.0',)),
    ('Common Controls processorArchitecture', DEPENDENCY, 'processorArchitecture', ('x86', '*')),
    ('Common Controls publicKeyToken', DEPENDENCY, 'publicKeyToken', ('6595b64144ccf1df',)),
)
SUPPORTED_OS = {'{35138b9a-5d96-4fbd-8e2d-a2440225f93a}': 'Windows 7',
                '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}': 'Windows 8',
                '{1f676c76-80e1-4239-95bb-83d0f6d0da78}': 'Windows 8.1',
                '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}': 'Windows 10 and 11'}

ICON_GROUP_ID = 1
ICON_IMAGES = ((32, 8), (16, 8), (48, 32), (16, 32))  # (size, bits per pixel), in group order

VERSION_LANGUAGE = 0x0804
STRING_TABLE = '080404B0'
VFT_APP, VOS__WINDOWS32 = 1, 4
STRING_NAMES = ('Comments', 'CompanyName', 'FileDescription', 'FileVersion', 'InternalName',
                'LegalCopyright', 'LegalTrademarks', 'OriginalFilename', 'ProductName',
                'ProductVersion')
TRANSLATION = (0x0804, 1200)
# Task Manager, the file's Properties and the notification settings of Windows 10 and 11 name the
# program by its file description: short and recognisable.
FILE_DESCRIPTION = 'tipball'


def check_headers(pe):
    faults = []
    if pe['machine'] != 0x14C:
        faults.append(f"machine is {pe['machine']:#x}, expected i386 (0x14c)")
    if pe['magic'] != 0x10B:
        faults.append(f"optional header magic is {pe['magic']:#x}, expected PE32 (0x10b)")
    elif pe['subsystem'] != 2:
        faults.append(f"subsystem is {pe['subsystem']}, expected Windows GUI (2)")
    return faults


def check_flags(pe):
    faults = [f'DllCharacteristics lacks {name}' for name, bit in DLL_FLAGS
              if not pe['dll_characteristics'] & bit]
    relocations = pe_file.directory(pe, pe_file.BASE_RELOCATION_DIRECTORY)
    if not relocations or not relocations[1] or \
            pe['characteristics'] & IMAGE_FILE_RELOCS_STRIPPED:
        faults.append('no base relocations: Windows cannot move the image, so DYNAMIC_BASE '
                      'gives no ASLR')
    shown = ', '.join(name for name, bit in DLL_FLAGS if pe['dll_characteristics'] & bit)
    return faults, (f"flags: {shown or 'none'}; base relocations: "
                    f'{relocations[1] if relocations else 0} bytes')


def is_allowed_import(name):
    """A KnownDLL the import table may name: Windows never looks for it beside the exe."""
    return name.lower() in IMPORTS


def is_system_dll(name):
    return any(fnmatch.fnmatchcase(name.lower(), pattern) for pattern in SYSTEM_DLLS)


def check_imports(dlls):
    if not dlls:
        return ['the exe imports no DLL at all: not a linked Windows program']
    faults = []
    for name in dlls:
        if is_allowed_import(name):
            continue
        if is_system_dll(name):
            faults.append(f'imports {name}, which is not a KnownDLL: Windows looks for it in '
                          f"the exe's folder first (load it from the system folder at run time)")
        else:
            faults.append(f'imports {name}, which is not a system DLL (link it statically)')
    imported = {name.lower() for name in dlls}
    faults += [f'does not import {name}' for name, role in IMPORTS.items()
               if role == 'needed' and name not in imported]
    return faults


def manifest_values(root):
    """{what: [values found]} for each row of MANIFEST_VALUES."""
    found = {}
    for what, path, attribute, _ in MANIFEST_VALUES:
        elements = root.findall(path)
        if path == DEPENDENCY:
            elements = [element for element in elements if element.get('name') == COMMON_CONTROLS]
        values = [element.text if attribute is None else element.get(attribute)
                  for element in elements]
        found[what] = [value.strip() for value in values if value is not None]
    return found


def check_manifest(resources):
    manifests = find(resources, RT_MANIFEST, MANIFEST_ID)
    if not manifests:
        return [f'no manifest (RT_MANIFEST {MANIFEST_ID})'], None
    if len(manifests) > 1:
        return [f'{len(manifests)} manifests {MANIFEST_ID}, one per language: expected one'], None
    try:
        root = ElementTree.fromstring(next(iter(manifests.values())))
    except ElementTree.ParseError as error:
        return [f'the manifest is not well-formed XML ({error}): Windows refuses to start '
                f'the exe'], None
    if root.tag != ASM_V1 + 'assembly' or root.get('manifestVersion') != '1.0':
        return [f"the manifest's root is {root.tag} version {root.get('manifestVersion')}, "
                f'expected {ASM_V1}assembly version 1.0'], None
    faults = []
    found = manifest_values(root)
    for what, _, _, accepted in MANIFEST_VALUES:
        values = found[what]
        if not values:
            faults.append(f'the manifest has no {what}')
        elif len(values) > 1 or values[0].lower() not in (value.lower() for value in accepted):
            faults.append(f"the manifest's {what} is {' and '.join(values)}, "
                          f"expected {' or '.join(accepted)}")
    listed = [element.get('Id', '').lower() for element in root.findall(
        f'{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS')]
    faults += [f"the manifest's supportedOS lacks {name} ({guid})"
               for guid, name in SUPPORTED_OS.items() if guid not in listed]
    faults += [f"the manifest's supportedOS lists {guid}, which is not one of "
               f"{', '.join(SUPPORTED_OS.values())}" for guid in listed if guid not in SUPPORTED_OS]
    systems = ', '.join(SUPPORTED_OS.get(guid, guid) for guid in listed) or 'none'
    shown = '; '.join(f"{what} {'/'.join(values) or '-'}" for what, values in found.items())
    return faults, f'manifest: {shown}; supportedOS {systems}'


def find(resources, kind, name):
    """{language: bytes} for one resource."""
    return {key[2]: value for key, value in resources.items() if key[:2] == (kind, name)}


def check_icon_image(image, size, bits, where):
    if image[:8] == b'\x89PNG\r\n\x1a\n':
        return [f'{where} is a PNG, expected a BMP image']
    if len(image) < 40:
        return [f'{where} is {len(image)} bytes, too short for a BITMAPINFOHEADER']
    header_size, width, height, planes, bit_count, compression, _, _, _, used, _ = \
        struct.unpack_from('<IiiHHIIiiII', image)
    if (header_size, width, height, planes, bit_count, compression) != (40, size, 2 * size, 1,
                                                                          bits, 0):
        return [f'{where} header says {width}x{height} (colour + mask) at {bit_count} bpp, '
                f'planes {planes}, compression {compression}, header size {header_size}; '
                f'expected {size}x{2 * size} at {bits} bpp, 1 plane, BI_RGB, 40']
    palette = 4 * (used or 256) if bits == 8 else 0
    pixels_at = 40 + palette
    colour_bytes = (size * bits + 31) // 32 * 4 * size
    mask_bytes = (size + 31) // 32 * 4 * size
    if len(image) < pixels_at + colour_bytes + mask_bytes:
        return [f'{where} is {len(image)} bytes, too short for its pixels and mask']
    if bits == 32:
        alpha = image[pixels_at + 3:pixels_at + colour_bytes:4]
        if not any(alpha):
            return [f'{where} has an all-zero alpha channel (Windows would ignore it)']
        if min(alpha) == 255:
            return [f'{where} is fully opaque: its alpha channel shapes nothing']
    return []


def check_icons(resources):
    groups = find(resources, RT_GROUP_ICON, ICON_GROUP_ID)
    if not groups:
        return [f'no icon group {ICON_GROUP_ID}'], None
    language, group = sorted(groups.items())[0]
    reserved, kind, count = struct.unpack_from('<HHH', group)
    if (reserved, kind) != (0, 1) or len(group) < 6 + 14 * count:
        return [f'icon group {ICON_GROUP_ID} has a bad header'], None
    entries = [struct.unpack_from('<BBBBHHIH', group, 6 + 14 * index) for index in range(count)]
    # A byte of 0 stands for 256 pixels.
    listed = tuple((width or 256, height or 256, bits) for width, height, _, _, _, bits, _, _
                   in entries)
    shown = ', '.join(f'{width}x{height}@{bits}' for width, height, bits in listed)
    if listed != tuple((size, size, bits) for size, bits in ICON_IMAGES):
        expected = ', '.join(f'{size}x{size}@{bits}' for size, bits in ICON_IMAGES)
        return [f'icon group {ICON_GROUP_ID} lists {shown}; expected {expected}'], None
    faults = []
    for (size, bits), (_, _, _, _, _, _, byte_count, image_id) in zip(ICON_IMAGES, entries):
        where = f'icon image {image_id} ({size}x{size}@{bits})'
        images = find(resources, RT_ICON, image_id)
        if not images:
            faults.append(f'{where} is listed in the group but missing')
            continue
        image = images.get(language, next(iter(images.values())))
        if len(image) != byte_count:
            faults.append(f'{where} is {len(image)} bytes, the group says {byte_count}')
        faults += check_icon_image(image, size, bits, where)
    return faults, f'icon group {ICON_GROUP_ID} (language {language:04x}): {shown}'


def text(value):
    return value.decode('utf-16-le', 'replace').rstrip('\0')


def check_fixed_info(fixed):
    if len(fixed) < 52:
        return ['version resource has no VS_FIXEDFILEINFO']
    (signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, file_os,
     file_type, file_subtype) = struct.unpack_from('<11I', fixed)
    wanted = {'signature': (signature, 0xFEEF04BD),
              'file version': ((file_ms, file_ls), VERSION_NUMBERS),
              'product version': ((product_ms, product_ls), VERSION_NUMBERS),
              'FILEFLAGSMASK': (flags_mask, 0x3F), 'FILEFLAGS': (flags, 0),
              'FILEOS': (file_os, VOS__WINDOWS32), 'FILETYPE': (file_type, VFT_APP),
              'FILESUBTYPE': (file_subtype, 0)}
    return [f'version {field} is {shown(got)}, expected {shown(want)}'
            for field, (got, want) in wanted.items() if got != want]


def shown(value):
    if isinstance(value, tuple):
        return '.'.join(str(part) for half in value for part in (half >> 16, half & 0xFFFF))
    return f'{value:#x}'


def check_strings(tables):
    table = next((children for key, _, children in tables if key.upper() == STRING_TABLE), None)
    if table is None:
        return [f'no string table {STRING_TABLE} (found {[key for key, _, _ in tables]})']
    strings = {key: text(value) for key, value, _ in table}
    faults = [f'version string {name} is missing or empty' for name in STRING_NAMES
              if not strings.get(name)]
    faults += [f'version string {name} is {strings[name]!r}, expected {VERSION_TEXT!r}'
               for name in ('FileVersion', 'ProductVersion')
               if strings.get(name) and strings[name] != VERSION_TEXT]
    if strings.get('FileDescription') and strings['FileDescription'] != FILE_DESCRIPTION:
        faults.append(f"version string FileDescription is {strings['FileDescription']!r}, "
                      f'expected {FILE_DESCRIPTION!r}')
    return faults


def check_translation(variables):
    value = next((value for key, value, _ in variables if key == 'Translation'), b'')
    pairs = [struct.unpack_from('<HH', value, at) for at in range(0, len(value) - 3, 4)]
    if not pairs or pairs[0] != TRANSLATION:
        return [f"Translation is {[f'{lang:04x}/{page}' for lang, page in pairs]}, "
                f'expected {TRANSLATION[0]:04x}/{TRANSLATION[1]}']
    return []


def check_version(resources):
    versions = find(resources, RT_VERSION, 1)
    if VERSION_LANGUAGE not in versions:
        found = ', '.join(f'{language:04x}' for language in sorted(versions)) or 'none'
        return [f'no version resource in language {VERSION_LANGUAGE:04x} (found: {found})'], None
    (key, fixed, children), _ = pe_file.version_tree(versions[VERSION_LANGUAGE])
    if key != 'VS_VERSION_INFO':
        return [f'version resource starts with {key!r}, not VS_VERSION_INFO'], None
    blocks = {name: grandchildren for name, _, grandchildren in children}
    faults = check_fixed_info(fixed)
    faults += check_strings(blocks.get('StringFileInfo', []))
    faults += check_translation(blocks.get('VarFileInfo', []))
    return faults, (f'version (language {VERSION_LANGUAGE:04x}): {shown(VERSION_NUMBERS)}, '
                    f'strings {STRING_TABLE}, Translation {TRANSLATION[0]:04x}/{TRANSLATION[1]}')


def resource_list(resources):
    counts = {}
    for kind, _, _ in resources:
        name = RESOURCE_TYPES.get(kind, str(kind))
        counts[name] = counts.get(name, 0) + 1
    return ', '.join(f'{name} x{count}' for name, count in counts.items()) or 'none'


def check(path):
    """(faults, summary lines) for the exe at path."""
    try:
        with open(path, 'rb') as exe:
            data = exe.read()
    except OSError as error:
        return [f'cannot open the exe: {error.strerror}: {path}'], []
    summary = [f'{os.path.basename(path)}: {len(data)} bytes']
    faults = []
    try:
        pe = pe_file.read_pe(data)
        faults += check_headers(pe)
        if pe['magic'] != 0x10B:
            return faults, summary  # the rest of the file is laid out differently
        summary[0] += ', {}, PE32, {}'.format(
            {0x14C: 'i386'}.get(pe['machine'], f"machine {pe['machine']:#x}"),
            {2: 'Windows GUI', 3: 'console'}.get(pe['subsystem'], f"subsystem {pe['subsystem']}"))
        flag_faults, line = check_flags(pe)
        faults += flag_faults
        summary.append(line)
        dlls = pe_file.imported_dlls(pe, data)
        summary.append('DLLs: ' + (', '.join(dlls) or 'none'))
        faults += check_imports(dlls)
        resources = pe_file.resources(pe, data)
        summary.append('resources: ' + resource_list(resources))
        for part in (check_manifest, check_icons, check_version):
            part_faults, line = part(resources)
            faults += part_faults
            summary += [line] if line else []
    except pe_file.BadFile as error:
        faults.append(f'cannot read the exe: {error}')
    return faults, summary


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: check_exe.py EXE')
    faults, summary = check(argv[1])
    for line in summary:
        print(line)
    for fault in faults:
        print('FAIL:', fault)
    print('exe check:', 'failed' if faults else 'passed')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
