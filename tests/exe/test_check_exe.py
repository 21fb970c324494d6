"""Makes sure the exe checker rejects what it must: each case is a real exe (built here with
MinGW-w64 from res/, linked with the program's header flags) that is wrong in exactly one way.

    python3 -m unittest discover -s tests/exe
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'res')
CC = 'i686-w64-mingw32-gcc'
CXX = 'i686-w64-mingw32-g++'
WINDRES = 'i686-w64-mingw32-windres'

sys.path.insert(0, RES)
import make_version  # noqa: E402

VERSION, NUMBERS = make_version.read_version()
# Another version of the same length: a patch must not move the resource's other bytes.
OTHER_VERSION = VERSION[:-1] + ('1' if VERSION[-1] != '1' else '2')

# Imports from KERNEL32, USER32, SHELL32 and msvcrt, as the program does.
GUI_MAIN = """#include <windows.h>
int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) {
    return LoadIconA(a, (LPCSTR)1) == 0 || !Shell_NotifyIconA(NIM_DELETE, NULL); }
"""
NO_SHELL_MAIN = """#include <windows.h>
int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) { return LoadIconA(a, (LPCSTR)1) == 0; }
"""
WINMM_MAIN = """#include <windows.h>
#include <mmsystem.h>
int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) {
    return LoadIconA(a, (LPCSTR)1) == 0 || !Shell_NotifyIconA(NIM_DELETE, NULL) || !timeGetTime(); }
"""
# std::string pulls in libstdc++, which is a DLL unless linked statically.
CXX_MAIN = """#include <windows.h>
#include <string>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR c, int) { return (int)std::string(c).size(); }
"""


def run(*command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    if result.returncode:
        raise AssertionError(f"{' '.join(command)} failed:\n{result.stdout}")


def swap_first_two_images(ico):
    entries = bytearray(ico)
    entries[6:22], entries[22:38] = ico[22:38], ico[6:22]
    return bytes(entries)


def patched(data, find, replace, after=b''):
    start = data.index(after) if after else 0
    at = data.index(find, start)
    return data[:at] + replace + data[at + len(find):]


def utf16(text):
    return text.encode('utf-16-le')


def pe_field(data, offset_in_pe, fmt, value):
    (pe_offset,) = struct.unpack_from('<I', data, 0x3C)
    out = bytearray(data)
    struct.pack_into(fmt, out, pe_offset + offset_in_pe, value)
    return bytes(out)


DLL_CHARACTERISTICS = 24 + 70  # from the PE signature


def without_flag(data, bit):
    (pe_offset,) = struct.unpack_from('<I', data, 0x3C)
    (flags,) = struct.unpack_from('<H', data, pe_offset + DLL_CHARACTERISTICS)
    return pe_field(data, DLL_CHARACTERISTICS, '<H', flags & ~bit)


def opaque_alpha(data, size):
    header = struct.pack('<IiiHH', 40, size, 2 * size, 1, 32)
    pixels = data.index(header) + 40
    out = bytearray(data)
    out[pixels + 3:pixels + 4 * size * size:4] = b'\xff' * (size * size)
    return bytes(out)


# Faults a manifest can have that Windows would act on: (name, text, replacement, reason).
MANIFEST_EDITS = [
    ('cut short', '</assembly>', '', 'not well-formed XML'),
    ('another version', 'name="tipball" version="', 'name="tipball" version="4.',
     'assembly version is 4.'),
    ('asks for elevation', 'level="asInvoker"', 'level="requireAdministrator"',
     'execution level is requireAdministrator, expected asInvoker'),
    ('uiAccess', 'uiAccess="false"', 'uiAccess="true"', 'uiAccess is true, expected false'),
    ('trustInfo in the wrong namespace', '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">',
     '<trustInfo>', 'has no execution level'),
    ('no Windows 10', '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>', '',
     'lacks Windows 10 and 11'),
    ('Windows Vista listed', '<application>',
     '<application><supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>',
     'lists {e2011457-1546-43c5-a5fe-008deee3d3f0}'),
    ('per-monitor v1', '>PerMonitorV2<', '>PerMonitor<',
     'dpiAwareness is PerMonitor, expected PerMonitorV2'),
    ('dpiAwareness in the 2005 namespace', 'SMI/2016/WindowsSettings', 'SMI/2005/WindowsSettings',
     'has no dpiAwareness'),
    ('system-aware fallback', '>true/pm<', '>true<', 'dpiAware is true, expected true/pm'),
    ('Common Controls 5', 'version="6.0.0.0"', 'version="5.82.0.0"',
     'Common Controls version is 5.82.0.0, expected 6.0.0.0'),
    ('x64 Common Controls', 'processorArchitecture="x86" publicKeyToken',
     'processorArchitecture="amd64" publicKeyToken',
     'processorArchitecture is amd64, expected x86 or *'),
    ('no Common Controls', 'Microsoft.Windows.Common-Controls', 'Microsoft.Windows.Other',
     'has no Common Controls version'),
]


@unittest.skipUnless(all(shutil.which(tool) for tool in (CC, CXX, WINDRES)), 'needs MinGW-w64')
class CheckExeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='check_exe_')
        ico = os.path.join(cls.work, 'tipball.ico')
        run(sys.executable, '-B', os.path.join(RES, 'make_icon.py'), ico, cwd=cls.work)
        # version.h and tipball.manifest, as the build writes them.
        run(sys.executable, '-B', os.path.join(RES, 'make_version.py'), cls.work, cwd=cls.work)
        with open(ico, 'rb') as icon:
            cls.icon = icon.read()
        with open(os.path.join(RES, 'tipball.rc'), encoding='utf-8') as script:
            rc = script.read()
        with open(os.path.join(cls.work, 'tipball.manifest'), encoding='utf-8') as manifest:
            cls.manifest = manifest.read()
        for name, text in (('main.c', GUI_MAIN), ('main.cpp', CXX_MAIN),
                           ('noshell.c', NO_SHELL_MAIN), ('winmm.c', WINMM_MAIN)):
            with open(os.path.join(cls.work, name), 'w') as source:
                source.write(text)
        cls.good = cls.build('good', rc, cls.icon)
        cls.exes = {
            'good': cls.good,
            'images out of order': cls.build('order', rc, swap_first_two_images(cls.icon)),
            'a string missing': cls.build(
                'nostring', rc.replace('VALUE "LegalTrademarks"', '//'), cls.icon),
            'a long description': cls.build(
                'description', rc.replace('"FileDescription", "tipball"',
                                          '"FileDescription", "tipball tray balloon notifier"'),
                cls.icon),
            'no resources': cls.build('bare', None, cls.icon),
            'shared libstdc++': cls.build('shared', rc, cls.icon, source='main.cpp', static=False),
            'no manifest': cls.build(
                'nomanifest', rc.replace('CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST', '//'),
                cls.icon),
            'relocations dropped': cls.build('noreloc', rc, cls.icon,
                                             flags=('-Wl,--disable-reloc-section',)),
            'static WINMM': cls.build('winmm', rc, cls.icon, source='winmm.c',
                                      flags=('-lwinmm',)),
            'no SHELL32': cls.build('noshell', rc, cls.icon, source='noshell.c'),
        }
        # Each is the shipped manifest with one edit: (name, text, replacement, reason).
        cls.manifest_cases = [
            (name, cls.build(f'manifest{index}', rc, cls.icon,
                             manifest=cls.manifest.replace(find, replace, 1)), reason)
            for index, (name, find, replace, reason) in enumerate(MANIFEST_EDITS)]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    @classmethod
    def build(cls, name, rc, ico, source='main.c', static=True, manifest=None, flags=()):
        """An exe from the given resource script (None: no resources), icon file and manifest
        (None: the one the build writes), linked with the program's header flags and then flags."""
        folder = os.path.join(cls.work, name)
        os.mkdir(folder)
        objects = []
        if rc is not None:
            with open(os.path.join(folder, 'tipball.ico'), 'wb') as icon:
                icon.write(ico)
            with open(os.path.join(folder, 'tipball.rc'), 'w', encoding='utf-8') as script:
                script.write(rc)
            if manifest is not None:
                with open(os.path.join(folder, 'tipball.manifest'), 'w', encoding='utf-8') as out:
                    out.write(manifest)
            run(WINDRES, '-O', 'coff', '-I', folder, '-I', cls.work, '-I', RES, 'tipball.rc',
                'res.o', cwd=folder)
            objects.append('res.o')
        compiler = CXX if source.endswith('.cpp') else CC
        run(compiler, '-mwindows', '-s', *(['-static'] if static else []),
            '-Wl,--dynamicbase,--nxcompat,--tsaware', os.path.join(cls.work, source), *objects,
            *flags, '-o', 'app.exe', cwd=folder)
        with open(os.path.join(folder, 'app.exe'), 'rb') as exe:
            return exe.read()

    def check(self, data):
        path = os.path.join(self.work, 'checked.exe')
        with open(path, 'wb') as exe:
            exe.write(data)
        result = subprocess.run([sys.executable, os.path.join(HERE, 'check_exe.py'), path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return result.returncode, result.stdout

    def test_the_resources_from_res_pass(self):
        code, output = self.check(self.good)
        self.assertEqual(code, 0, output)
        self.assertIn('48x48@32', output)

    def test_each_fault_fails_with_its_reason(self):
        good = self.good
        major_minor = NUMBERS[0] << 16 | NUMBERS[1]
        cases = [
            ('images out of order', self.exes['images out of order'],
             'lists 16x16@8, 32x32@8, 48x48@32'),
            ('a string missing', self.exes['a string missing'],
             'LegalTrademarks is missing or empty'),
            ('a long description', self.exes['a long description'],
             "FileDescription is 'tipball tray balloon notifier', expected 'tipball'"),
            ('no resources', self.exes['no resources'], 'no icon group 1'),
            ('shared libstdc++', self.exes['shared libstdc++'], 'imports libstdc++-6.dll'),
            ('x64 machine', pe_field(good, 4, '<H', 0x8664), 'expected i386'),
            ('PE32+ header', pe_field(good, 24, '<H', 0x20B), 'expected PE32'),
            ('console subsystem', pe_field(good, 24 + 68, '<H', 3), 'subsystem is 3'),
            ('24-bit large image', patched(good, struct.pack('<IiiHH', 40, 48, 96, 1, 32),
                                           struct.pack('<IiiHH', 40, 48, 96, 1, 24)),
             'at 24 bpp'),
            ('opaque alpha', opaque_alpha(good, 16), 'fully opaque'),
            ('file version text', patched(good, utf16(VERSION), utf16(OTHER_VERSION),
                                          after=utf16('FileVersion')),
             f"FileVersion is '{OTHER_VERSION}'"),
            ('fixed version', patched(good, struct.pack('<III', 0xFEEF04BD, 0x10000, major_minor),
                                      struct.pack('<III', 0xFEEF04BD, 0x10000, major_minor + 1)),
             f'file version is {NUMBERS[0]}.{NUMBERS[1] + 1}.0.0'),
            ('translation', patched(good, b'\x04\x08\xb0\x04', b'\x09\x04\xb0\x04',
                                    after=utf16('Translation')),
             "Translation is ['0409/1200']"),
            ('truncated file', good[:len(good) * 2 // 3], 'cannot read the exe'),
            ('no manifest', self.exes['no manifest'], 'no manifest (RT_MANIFEST 1)'),
            ('no ASLR', without_flag(good, 0x0040), 'lacks DYNAMIC_BASE'),
            ('no DEP', without_flag(good, 0x0100), 'lacks NX_COMPAT'),
            ('not TS-aware', without_flag(good, 0x8000), 'lacks TERMINAL_SERVER_AWARE'),
            ('relocations dropped', self.exes['relocations dropped'], 'no base relocations'),
            ('static WINMM', self.exes['static WINMM'], 'imports WINMM.dll, which is not a KnownDLL'),
            ('no SHELL32', self.exes['no SHELL32'], 'does not import shell32.dll'),
        ] + self.manifest_cases
        for name, data, reason in cases:
            with self.subTest(name):
                code, output = self.check(data)
                self.assertEqual(code, 1, output)
                # DLL names come as the import library spells them (WINMM.dll or WINMM.DLL).
                self.assertIn(reason.lower(), output.lower())
                self.assertNotIn('Traceback', output)

    def test_the_icon_file_is_the_same_on_every_run(self):
        again = os.path.join(self.work, 'again.ico')
        run(sys.executable, '-B', os.path.join(RES, 'make_icon.py'), again, cwd=self.work)
        with open(again, 'rb') as icon:
            self.assertEqual(icon.read(), self.icon)


if __name__ == '__main__':
    unittest.main()
