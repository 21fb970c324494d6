"""The release zip, unsigned and signed, and the package manifests written beside it.

    python3 -m unittest discover -s tests/release

Runs scripts/release.sh on the exe already built in build/win (scripts/build.sh; TIPBALL_BUILD_DIR
names another folder), each run into its own temporary folder. Signing uses a throwaway
self-signed code-signing certificate made with openssl; osslsigncode checks the signatures.
"""
import hashlib
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import yaml

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get('TIPBALL_BUILD_DIR', os.path.join(ROOT, 'build', 'win')))
with open(os.path.join(ROOT, 'VERSION'), encoding='ascii') as version_file:
    VERSION = version_file.read().strip()
ZIP_NAME = f'tipball-{VERSION}-win32.zip'
URL = 'https://downloads.example.org/tipball/latest/tipball-win32.zip'
EPOCH = '1700000000'  # 2023-11-14 22:13:20 UTC


def release(out, *args, env=None, path=None):
    """Runs release.sh into OUT; returns the finished process (output captured as text)."""
    environment = {k: v for k, v in os.environ.items() if k != 'TIPBALL_SIGN_PASSWORD'}
    environment.update(SOURCE_DATE_EPOCH=EPOCH, **(env or {}))
    if path:
        environment['PATH'] = path + os.pathsep + environment['PATH']
    return subprocess.run(['bash', os.path.join(ROOT, 'scripts', 'release.sh'), '--build-dir',
                           BUILD, '--out-dir', out, *args], env=environment,
                          capture_output=True, text=True, timeout=600)


def read(path):
    with open(path, 'rb') as source:
        return source.read()


def members(zip_bytes):
    with zipfile.ZipFile(io.BytesIO(zip_bytes)) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist()}


def unpack(zip_path, folder):
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(folder)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Folder:
    """A temporary folder removed when the test class ends."""

    def __init__(self, case):
        self.path = tempfile.mkdtemp(prefix='tipball-release-test.')
        case.addClassCleanup(shutil.rmtree, self.path)

    def __truediv__(self, name):
        return os.path.join(self.path, name)


def checked(case, run):
    case.assertEqual(run.returncode, 0, f'release.sh failed:\n{run.stdout}{run.stderr}')
    return run


class UnsignedRelease(unittest.TestCase):
    """Three unsigned runs: manifests with their defaults, none, and with every option given."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = Folder(cls)
        checked(cls(), release(cls.tmp / 'defaults', '--url', URL))
        checked(cls(), release(cls.tmp / 'plain'))
        checked(cls(), release(cls.tmp / 'options', '--url', URL, '--homepage',
                               'https://tipball.example.net/', '--license', 'MIT License'))
        cls.zip = read(cls.tmp / f'defaults/{ZIP_NAME}')

    def test_every_run_gives_the_same_zip_bytes(self):
        for run in ('plain', 'options'):
            with self.subTest(run=run):
                self.assertEqual(sha256(read(self.tmp / f'{run}/{ZIP_NAME}')), sha256(self.zip))

    def test_the_zip_holds_the_exe_the_readmes_the_example_icon_and_their_sums(self):
        files = members(self.zip)
        readmes = ['README.md', 'README.zh-CN.md']
        self.assertEqual(list(files), ['tipball.exe', *readmes, 'example.ico', 'SHA256SUMS'])
        self.assertEqual(sha256(files['tipball.exe']), sha256(read(os.path.join(BUILD, 'tipball.exe'))))
        for name in readmes:
            self.assertEqual(files[name], read(os.path.join(ROOT, name)), name)
        # An ICO file: reserved 0, type 1 (icon), then at least one image.
        self.assertEqual(files['example.ico'][:4], b'\0\0\1\0')
        self.assertGreater(int.from_bytes(files['example.ico'][4:6], 'little'), 0)

        listed = [line.split('  ', 1)[1] for line in files['SHA256SUMS'].decode().splitlines()]
        self.assertEqual(sorted(listed), sorted(set(files) - {'SHA256SUMS'}))
        unpacked = self.tmp / 'unpacked'
        unpack(self.tmp / f'defaults/{ZIP_NAME}', unpacked)
        check = subprocess.run(['sha256sum', '--check', '--strict', 'SHA256SUMS'], cwd=unpacked,
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_the_exe_in_the_zip_is_marked_executable(self):
        with zipfile.ZipFile(io.BytesIO(self.zip)) as archive:
            modes = {info.filename: info.external_attr >> 16 for info in archive.infolist()}
        self.assertEqual(modes['tipball.exe'], 0o100755)
        self.assertEqual(modes['example.ico'], 0o100644)

    def test_without_an_address_no_manifest_is_written(self):
        self.assertEqual(os.listdir(self.tmp / 'plain'), [ZIP_NAME])

    def test_the_scoop_manifest_names_this_zip_and_version(self):
        cases = (('defaults', 'https://downloads.example.org/tipball/latest/', 'Proprietary'),
                 ('options', 'https://tipball.example.net/', 'MIT License'))
        for run, homepage, license_text in cases:
            with self.subTest(run=run), open(self.tmp / f'{run}/tipball.json', 'rb') as source:
                scoop = json.load(source)
                self.assertEqual(scoop['version'], VERSION)
                self.assertEqual(scoop['url'], URL)
                self.assertEqual(scoop['hash'], sha256(self.zip))
                self.assertEqual(scoop['bin'], 'tipball.exe')
                self.assertEqual(scoop['homepage'], homepage)
                self.assertEqual(scoop['license'], license_text)
                self.assertIsInstance(scoop['description'], str)
                self.assertTrue(scoop['description'])

    def test_the_winget_manifests_name_this_zip_and_version(self):
        cases = (('defaults', 'https://downloads.example.org/tipball/latest/', 'Proprietary'),
                 ('options', 'https://tipball.example.net/', 'MIT License'))
        for run, homepage, license_text in cases:
            with self.subTest(run=run):
                folder = self.tmp / f'{run}/winget'
                manifests = {}
                for name in sorted(os.listdir(folder)):
                    with open(os.path.join(folder, name), encoding='utf-8') as source:
                        manifest = yaml.safe_load(source)
                    manifests[manifest['ManifestType']] = manifest
                self.assertEqual(sorted(manifests), ['defaultLocale', 'installer', 'version'])
                for manifest in manifests.values():
                    self.assertEqual(manifest['PackageIdentifier'], 'tipball.tipball')
                    self.assertEqual(manifest['PackageVersion'], VERSION)  # a text, not 5.0
                    self.assertRegex(manifest['ManifestVersion'], r'^1\.\d+\.\d+$')

                installer = manifests['installer']
                self.assertEqual(installer['InstallerType'], 'zip')
                self.assertEqual(installer['NestedInstallerType'], 'portable')
                self.assertEqual(installer['NestedInstallerFiles'],
                                 [{'RelativeFilePath': 'tipball.exe',
                                   'PortableCommandAlias': 'tipball'}])
                [download] = installer['Installers']
                self.assertEqual(download['Architecture'], 'x86')
                self.assertEqual(download['InstallerUrl'], URL)
                self.assertEqual(download['InstallerSha256'].lower(), sha256(self.zip))

                locale = manifests['defaultLocale']
                self.assertEqual(locale['PackageLocale'], manifests['version']['DefaultLocale'])
                self.assertEqual(locale['Publisher'], 'tipball developers')
                self.assertEqual(locale['PackageName'], 'tipball')
                self.assertEqual(locale['License'], license_text)
                self.assertEqual(locale['PackageUrl'], homepage)
                self.assertTrue(locale['ShortDescription'])

    def test_wrong_use_is_refused_before_anything_is_written(self):
        cases = (("an address that is no zip's", ('--url', 'https://example.org/')),
                 ('an address without http', ('--url', 'ftp://example.org/tipball.zip')),
                 ('a certificate that is not there', ('--sign', self.tmp / 'none.pfx')),
                 ('a password file without --sign', ('--pass-file', self.tmp / 'none')),
                 ('an option release.sh does not know', ('--pass', 'x')))
        for what, args in cases:
            with self.subTest(what):
                out = self.tmp / 'refused'
                run = release(out, *args)
                self.assertNotEqual(run.returncode, 0)
                self.assertFalse(os.path.exists(out), run.stdout + run.stderr)


PASSWORD = "tr0ub4dor &3 'quoted' \"twice\" $HOME `id` ; 密码"


class SignedRelease(unittest.TestCase):
    """Signed runs with the password given each way; the signature is checked by osslsigncode."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = Folder(cls)
        cls.cert = cls.tmp / 'cert.pem'
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout',
                        cls.tmp / 'key.pem', '-out', cls.cert, '-days', '2', '-subj',
                        '/CN=tipball throwaway test certificate', '-addext',
                        'keyUsage=critical,digitalSignature', '-addext',
                        'extendedKeyUsage=codeSigning'], check=True, capture_output=True)
        # Every osslsigncode run of release.sh goes through this, which writes down its arguments.
        real = shutil.which('osslsigncode')
        cls.spy = cls.tmp / 'bin'
        cls.arguments = cls.tmp / 'osslsigncode-arguments'
        os.mkdir(cls.spy)
        with open(os.path.join(cls.spy, 'osslsigncode'), 'w', encoding='utf-8') as wrapper:
            wrapper.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >>'{cls.arguments}'\n"
                          f"exec '{real}' \"$@\"\n")
        os.chmod(os.path.join(cls.spy, 'osslsigncode'), 0o755)

    def pfx(self, password):
        """The certificate and its key as a PKCS#12 file under PASSWORD (from openssl's env)."""
        path = self.tmp / f'cert-{sha256(password.encode())[:12]}.pfx'
        subprocess.run(['openssl', 'pkcs12', '-export', '-inkey', self.tmp / 'key.pem', '-in',
                        self.cert, '-out', path, '-passout', 'env:PFX_PASSWORD'],
                       env=dict(os.environ, PFX_PASSWORD=password), check=True,
                       capture_output=True)
        return path

    def password_file(self, text):
        path = self.tmp / f'pass-{sha256(text.encode())[:12]}'
        with open(path, 'w', encoding='utf-8', newline='') as out:
            out.write(text)
        return path

    def osslsigncode_arguments(self):
        """Every argument release.sh has given osslsigncode so far, one a line."""
        with open(self.arguments, encoding='utf-8') as log:
            logged = log.read()
        self.assertIn('-pkcs12', logged)  # the spy did see the signing
        return logged

    def verify(self, exe):
        return subprocess.run(['osslsigncode', 'verify', '-CAfile', self.cert, '-in', exe],
                              capture_output=True, text=True)

    def test_the_signed_exe_verifies_and_unsigns_to_the_built_exe(self):
        cases = (('an empty password file', '', lambda: ('--pass-file', self.password_file('')),
                  {}),
                 ('the empty password from the environment', '', lambda: (),
                  {'TIPBALL_SIGN_PASSWORD': ''}),
                 ('a password from the environment', PASSWORD, lambda: (),
                  {'TIPBALL_SIGN_PASSWORD': PASSWORD}),
                 ('a password file with a Windows line ending', PASSWORD,
                  lambda: ('--pass-file', self.password_file(PASSWORD + '\r\n')),
                  {'TIPBALL_SIGN_PASSWORD': 'not this one'}))
        built = read(os.path.join(BUILD, 'tipball.exe'))
        for what, password, options, env in cases:
            with self.subTest(what):
                out = self.tmp / f"out-{what.replace(' ', '-')}"
                run = checked(self, release(out, '--sign', self.pfx(password), *options(),
                                            '--url', URL, env=env, path=self.spy))
                folder = os.path.join(out, 'unpacked')
                unpack(os.path.join(out, ZIP_NAME), folder)
                exe = os.path.join(folder, 'tipball.exe')
                self.assertNotEqual(sha256(read(exe)), sha256(built))

                good = self.verify(exe)
                self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
                self.assertRegex(good.stdout, r'(?i)message digest algorithm\s*:\s*SHA256')

                unsigned = os.path.join(out, 'unsigned.exe')
                subprocess.run(['osslsigncode', 'remove-signature', '-in', exe, '-out', unsigned],
                               check=True, capture_output=True)
                self.assertEqual(sha256(read(unsigned)), sha256(built))

                changed = bytearray(read(exe))
                changed[len(built) // 2] ^= 0x01
                tampered = os.path.join(out, 'tampered.exe')
                with open(tampered, 'wb') as file:
                    file.write(changed)
                bad = self.verify(tampered)
                self.assertNotEqual(bad.returncode, 0, bad.stdout)

                sums = subprocess.run(['sha256sum', '--check', '--strict', 'SHA256SUMS'],
                                      cwd=folder, capture_output=True, text=True)
                self.assertEqual(sums.returncode, 0, sums.stdout + sums.stderr)
                with open(os.path.join(out, 'tipball.json'), 'rb') as source:
                    scoop = json.load(source)
                self.assertEqual(scoop['hash'], sha256(read(os.path.join(out, ZIP_NAME))))

                if password:  # assertFalse: a failure must not print it either
                    self.assertFalse(password in run.stdout + run.stderr, 'password shown')
                    self.assertFalse(password in self.osslsigncode_arguments(),
                                     "password on osslsigncode's command line")

    def test_a_failed_signing_leaves_no_zip_and_shows_no_password(self):
        cases = (('a wrong password', ()),
                 ('an unreachable time-stamp server', ('--timestamp', 'http://127.0.0.1:9/')))
        cert = self.pfx(PASSWORD)
        for what, options in cases:
            with self.subTest(what):
                out = self.tmp / f"failed-{what.replace(' ', '-')}"
                os.makedirs(os.path.join(out, 'winget'))
                for earlier in (ZIP_NAME, 'tipball.json', 'winget/tipball.tipball.yaml'):
                    with open(os.path.join(out, earlier), 'w', encoding='ascii') as file:
                        file.write('from an earlier run\n')
                given = PASSWORD if options else 'wrong ' + PASSWORD
                run = release(out, '--sign', cert, *options, env={'TIPBALL_SIGN_PASSWORD': given},
                              path=self.spy)
                self.assertNotEqual(run.returncode, 0, run.stdout)
                self.assertEqual(os.listdir(out), [])  # nor leaves an earlier run's zip
                self.assertFalse('tr0ub4dor' in run.stdout + run.stderr, 'password shown')
                self.assertFalse('tr0ub4dor' in self.osslsigncode_arguments(),
                                 "password on osslsigncode's command line")


if __name__ == '__main__':
    unittest.main()
