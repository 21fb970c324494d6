"""Checks the shipped tipball.exe: a 32-bit GUI exe that needs system DLLs only, with its icon
and its Chinese (PRC) version information.

    python3 tests/exe/check_exe.py build/win/tipball.exe

Prints a short summary; exits 1 with one line per fault when anything is off.
"""
import fnmatch
import os
import struct
import sys

import pe_file

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
RESOURCE_TYPES = {1: "RT_CURSOR", 2: "RT_BITMAP", 3: "RT_ICON", 4: "RT_MENU", 5: "RT_DIALOG",
                  6: "RT_STRING", 9: "RT_ACCELERATOR", 10: "RT_RCDATA", 12: "RT_GROUP_CURSOR",
                  14: "RT_GROUP_ICON", 16: "RT_VERSION", 24: "RT_MANIFEST"}

# DLLs every Windows has; anything else would have to ship beside the exe.
SYSTEM_DLLS = ("kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "winmm.dll",
               "advapi32.dll", "msvcrt.dll", "comctl32.dll", "comdlg32.dll", "ole32.dll",
               "oleaut32.dll", "shlwapi.dll", "ntdll.dll", "version.dll", "ucrtbase.dll",
               "api-ms-win-crt-*.dll", "api-ms-win-core-*.dll")

ICON_GROUP_ID = 1
ICON_IMAGES = ((32, 8), (16, 8), (48, 32), (16, 32))  # (size, bits per pixel), in group order

VERSION_LANGUAGE = 0x0804
STRING_TABLE = "080404B0"
VERSION_TEXT = "5.00"
VERSION_NUMBERS = (0x00050000, 0x00000000)  # 5.0.0.0 as the two 32-bit halves
VFT_APP, VOS__WINDOWS32 = 1, 4
STRING_NAMES = ("Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
                "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
                "ProductVersion")
TRANSLATION = (0x0804, 1200)


def check_headers(pe):
    faults = []
    if pe["machine"] != 0x14C:
        faults.append(f"machine is {pe['machine']:#x}, expected i386 (0x14c)")
    if pe["magic"] != 0x10B:
        faults.append(f"optional header magic is {pe['magic']:#x}, expected PE32 (0x10b)")
    elif pe["subsystem"] != 2:
        faults.append(f"subsystem is {pe['subsystem']}, expected Windows GUI (2)")
    return faults


def is_system_dll(name):
    return any(fnmatch.fnmatchcase(name.lower(), pattern) for pattern in SYSTEM_DLLS)


def check_imports(dlls):
    if not dlls:
        return ["the exe imports no DLL at all: not a linked Windows program"]
    return [f"imports {name}, which is not a system DLL (link it statically)"
            for name in dlls if not is_system_dll(name)]


def find(resources, kind, name):
    """{language: bytes} for one resource."""
    return {key[2]: value for key, value in resources.items() if key[:2] == (kind, name)}


def check_icon_image(image, size, bits, where):
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        return [f"{where} is a PNG, expected a BMP image"]
    if len(image) < 40:
        return [f"{where} is {len(image)} bytes, too short for a BITMAPINFOHEADER"]
    header_size, width, height, planes, bit_count, compression, _, _, _, used, _ = \
        struct.unpack_from("<IiiHHIIiiII", image)
    if (header_size, width, height, planes, bit_count, compression) != (40, size, 2 * size, 1,
                                                                          bits, 0):
        return [f"{where} header says {width}x{height} (colour + mask) at {bit_count} bpp, "
                f"planes {planes}, compression {compression}, header size {header_size}; "
                f"expected {size}x{2 * size} at {bits} bpp, 1 plane, BI_RGB, 40"]
    palette = 4 * (used or 256) if bits == 8 else 0
    pixels_at = 40 + palette
    colour_bytes = (size * bits + 31) // 32 * 4 * size
    mask_bytes = (size + 31) // 32 * 4 * size
    if len(image) < pixels_at + colour_bytes + mask_bytes:
        return [f"{where} is {len(image)} bytes, too short for its pixels and mask"]
    if bits == 32:
        alpha = image[pixels_at + 3:pixels_at + colour_bytes:4]
        if not any(alpha):
            return [f"{where} has an all-zero alpha channel (Windows would ignore it)"]
        if min(alpha) == 255:
            return [f"{where} is fully opaque: its alpha channel shapes nothing"]
    return []


def check_icons(resources):
    groups = find(resources, RT_GROUP_ICON, ICON_GROUP_ID)
    if not groups:
        return [f"no icon group {ICON_GROUP_ID}"], None
    language, group = sorted(groups.items())[0]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if (reserved, kind) != (0, 1) or len(group) < 6 + 14 * count:
        return [f"icon group {ICON_GROUP_ID} has a bad header"], None
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index) for index in range(count)]
    # A byte of 0 stands for 256 pixels.
    listed = tuple((width or 256, height or 256, bits) for width, height, _, _, _, bits, _, _
                   in entries)
    shown = ", ".join(f"{width}x{height}@{bits}" for width, height, bits in listed)
    if listed != tuple((size, size, bits) for size, bits in ICON_IMAGES):
        expected = ", ".join(f"{size}x{size}@{bits}" for size, bits in ICON_IMAGES)
        return [f"icon group {ICON_GROUP_ID} lists {shown}; expected {expected}"], None
    faults = []
    for (size, bits), (_, _, _, _, _, _, byte_count, image_id) in zip(ICON_IMAGES, entries):
        where = f"icon image {image_id} ({size}x{size}@{bits})"
        images = find(resources, RT_ICON, image_id)
        if not images:
            faults.append(f"{where} is listed in the group but missing")
            continue
        image = images.get(language, next(iter(images.values())))
        if len(image) != byte_count:
            faults.append(f"{where} is {len(image)} bytes, the group says {byte_count}")
        faults += check_icon_image(image, size, bits, where)
    return faults, f"icon group {ICON_GROUP_ID} (language {language:04x}): {shown}"


def text(value):
    return value.decode("utf-16-le", "replace").rstrip("\0")


def check_fixed_info(fixed):
    if len(fixed) < 52:
        return ["version resource has no VS_FIXEDFILEINFO"]
    (signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, file_os,
     file_type, file_subtype) = struct.unpack_from("<11I", fixed)
    wanted = {"signature": (signature, 0xFEEF04BD),
              "file version": ((file_ms, file_ls), VERSION_NUMBERS),
              "product version": ((product_ms, product_ls), VERSION_NUMBERS),
              "FILEFLAGSMASK": (flags_mask, 0x3F), "FILEFLAGS": (flags, 0),
              "FILEOS": (file_os, VOS__WINDOWS32), "FILETYPE": (file_type, VFT_APP),
              "FILESUBTYPE": (file_subtype, 0)}
    return [f"version {field} is {shown(got)}, expected {shown(want)}"
            for field, (got, want) in wanted.items() if got != want]


def shown(value):
    if isinstance(value, tuple):
        return ".".join(str(part) for half in value for part in (half >> 16, half & 0xFFFF))
    return f"{value:#x}"


def check_strings(tables):
    table = next((children for key, _, children in tables if key.upper() == STRING_TABLE), None)
    if table is None:
        return [f"no string table {STRING_TABLE} (found {[key for key, _, _ in tables]})"]
    strings = {key: text(value) for key, value, _ in table}
    faults = [f"version string {name} is missing or empty" for name in STRING_NAMES
              if not strings.get(name)]
    faults += [f"version string {name} is {strings[name]!r}, expected {VERSION_TEXT!r}"
               for name in ("FileVersion", "ProductVersion")
               if strings.get(name) and strings[name] != VERSION_TEXT]
    return faults


def check_translation(variables):
    value = next((value for key, value, _ in variables if key == "Translation"), b"")
    pairs = [struct.unpack_from("<HH", value, at) for at in range(0, len(value) - 3, 4)]
    if not pairs or pairs[0] != TRANSLATION:
        return [f"Translation is {[f'{lang:04x}/{page}' for lang, page in pairs]}, "
                f"expected {TRANSLATION[0]:04x}/{TRANSLATION[1]}"]
    return []


def check_version(resources):
    versions = find(resources, RT_VERSION, 1)
    if VERSION_LANGUAGE not in versions:
        found = ", ".join(f"{language:04x}" for language in sorted(versions)) or "none"
        return [f"no version resource in language {VERSION_LANGUAGE:04x} (found: {found})"], None
    (key, fixed, children), _ = pe_file.version_tree(versions[VERSION_LANGUAGE])
    if key != "VS_VERSION_INFO":
        return [f"version resource starts with {key!r}, not VS_VERSION_INFO"], None
    blocks = {name: grandchildren for name, _, grandchildren in children}
    faults = check_fixed_info(fixed)
    faults += check_strings(blocks.get("StringFileInfo", []))
    faults += check_translation(blocks.get("VarFileInfo", []))
    return faults, (f"version (language {VERSION_LANGUAGE:04x}): {shown(VERSION_NUMBERS)}, "
                    f"strings {STRING_TABLE}, Translation {TRANSLATION[0]:04x}/{TRANSLATION[1]}")


def resource_list(resources):
    counts = {}
    for kind, _, _ in resources:
        name = RESOURCE_TYPES.get(kind, str(kind))
        counts[name] = counts.get(name, 0) + 1
    return ", ".join(f"{name} x{count}" for name, count in counts.items()) or "none"


def check(path):
    """(faults, summary lines) for the exe at path."""
    try:
        with open(path, "rb") as exe:
            data = exe.read()
    except OSError as error:
        return [f"cannot open the exe: {error.strerror}: {path}"], []
    summary = [f"{os.path.basename(path)}: {len(data)} bytes"]
    faults = []
    try:
        pe = pe_file.read_pe(data)
        faults += check_headers(pe)
        if pe["magic"] != 0x10B:
            return faults, summary  # the rest of the file is laid out differently
        summary[0] += ", {}, PE32, {}".format(
            {0x14C: "i386"}.get(pe["machine"], f"machine {pe['machine']:#x}"),
            {2: "Windows GUI", 3: "console"}.get(pe["subsystem"], f"subsystem {pe['subsystem']}"))
        dlls = pe_file.imported_dlls(pe, data)
        summary.append("DLLs: " + (", ".join(dlls) or "none"))
        faults += check_imports(dlls)
        resources = pe_file.resources(pe, data)
        summary.append("resources: " + resource_list(resources))
        for part in (check_icons, check_version):
            part_faults, line = part(resources)
            faults += part_faults
            summary += [line] if line else []
    except pe_file.BadFile as error:
        faults.append(f"cannot read the exe: {error}")
    return faults, summary


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: check_exe.py EXE")
    faults, summary = check(argv[1])
    for line in summary:
        print(line)
    for fault in faults:
        print("FAIL:", fault)
    print("exe check:", "failed" if faults else "passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
