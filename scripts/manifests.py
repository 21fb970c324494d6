"""Writes the package manifests for a published release zip: a Scoop manifest (tipball.json) and a
winget manifest set (winget/: version, installer and default-locale files), both from the zip's
SHA-256.

    python3 -B manifests.py OUT_DIR ZIP VERSION URL HOMEPAGE LICENSE

Only the standard library: the YAML is written by hand, every text value as a double-quoted
scalar (JSON's string syntax, which YAML reads the same), so "5.00" stays a text and not 5.0.
"""
import hashlib
import json
import os
import sys

PACKAGE_ID = 'tipball.tipball'
PUBLISHER = 'tipball developers'
DESCRIPTION = ('Shows one notification balloon from a tray icon for a script or batch file, '
               'optionally runs a command when it is clicked, and reports the outcome '
               'through its exit code.')
LOCALE = 'en-US'
WINGET_SCHEMA = '1.6.0'


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


def yaml_file(kind, fields):
    """One winget manifest: FIELDS are (key, value) with value a text or ready YAML lines."""
    lines = [f'# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}'
             f'.{WINGET_SCHEMA}.schema.json', '']
    for key, value in fields:
        lines.append(f'{key}: {quoted(value)}' if isinstance(value, str) else f'{key}:')
        if not isinstance(value, str):
            lines.extend(value)
    return '\n'.join(lines) + '\n'


def write(path, text):
    with open(path, 'w', encoding='utf-8', newline='\n') as out:
        out.write(text)


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    out_dir, zip_path, version, url, homepage, license_text = sys.argv[1:]
    with open(zip_path, 'rb') as archive:
        digest = hashlib.sha256(archive.read()).hexdigest()

    scoop = {'version': version, 'description': DESCRIPTION, 'homepage': homepage,
             'license': license_text, 'url': url, 'hash': digest, 'bin': 'tipball.exe'}
    write(os.path.join(out_dir, 'tipball.json'),
          json.dumps(scoop, indent=4, ensure_ascii=False) + '\n')

    head = [('PackageIdentifier', PACKAGE_ID), ('PackageVersion', version)]
    tail = [('ManifestVersion', WINGET_SCHEMA)]
    files = {
        f'{PACKAGE_ID}.yaml': yaml_file('version', head + [
            ('DefaultLocale', LOCALE), ('ManifestType', 'version')] + tail),
        f'{PACKAGE_ID}.installer.yaml': yaml_file('installer', head + [
            ('InstallerType', 'zip'),
            ('NestedInstallerType', 'portable'),
            ('NestedInstallerFiles', [f"- RelativeFilePath: {quoted('tipball.exe')}",
                                      f"  PortableCommandAlias: {quoted('tipball')}"]),
            # The exe is 32-bit; winget offers an x86 installer on x64 and Arm64 Windows too.
            ('Installers', ['- Architecture: x86',
                            f'  InstallerUrl: {quoted(url)}',
                            f'  InstallerSha256: {quoted(digest.upper())}']),
            ('ManifestType', 'installer')] + tail),
        f'{PACKAGE_ID}.locale.{LOCALE}.yaml': yaml_file('defaultLocale', head + [
            ('PackageLocale', LOCALE),
            ('Publisher', PUBLISHER),
            ('PackageName', 'tipball'),
            ('PackageUrl', homepage),
            ('License', license_text),
            ('ShortDescription', DESCRIPTION),
            ('ManifestType', 'defaultLocale')] + tail),
    }
    winget = os.path.join(out_dir, 'winget')
    os.makedirs(winget, exist_ok=True)
    for name, text in files.items():
        write(os.path.join(winget, name), text)


if __name__ == '__main__':
    main()
