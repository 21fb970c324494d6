"""The package manifests for a published release zip: a Scoop manifest (tipball.json) and a winget
manifest set laid out as in the winget community repository (manifests/t/tipball/tipball/VERSION/:
version, installer, default-locale en-US and zh-CN locale files), both from the zip's SHA-256.

    python3 -B manifests.py check VERSION URL HOMEPAGE LICENSE
    python3 -B manifests.py write OUT_DIR ZIP VERSION URL HOMEPAGE LICENSE RELEASE_DATE

check prints one line on standard error for each value the manifests cannot take and exits 1;
otherwise it prints the project's page the release names (HOMEPAGE, or the repository's page for an
address on GitHub's releases; empty when neither is known) on standard output. release.sh runs it
before it builds or writes anything. An empty URL or HOMEPAGE is one not given. write checks the
same again and then writes the files.

Only the standard library: the YAML is written by hand, every text value as a double-quoted
scalar (JSON's string syntax, which YAML reads the same), so "5.00" stays a text and not 5.0.
"""
import hashlib
import json
import os
import re
import sys
import urllib.parse

PACKAGE_ID = 'tipball.tipball'
PACKAGE_NAME = 'tipball'
# The winget community repository's current manifest format.
WINGET_SCHEMA = '1.12.0'
DEFAULT_LOCALE = 'en-US'
LOCALES = {
    'en-US': {
        'Publisher': 'tipball developers',
        'ShortDescription': ('Shows one notification balloon from a tray icon for a script or batch '
                             'file, optionally runs a command when it is clicked, and reports the '
                             'outcome through its exit code.'),
    },
    # The program's own texts are Chinese, so are many of its users.
    'zh-CN': {
        'Publisher': 'tipball 开发组',
        'ShortDescription': '为脚本或批处理从托盘图标弹出一个通知气泡，可在气泡被点击时运行一条命令，'
                            '并通过退出码报告结果。',
    },
}
# Licence words that are no SPDX identifier but that both package managers take.
LICENCE_WORDS = ('Proprietary', 'Freeware', 'Shareware', 'Public Domain')
MAX_URL = 2048  # the winget schema's limit for every address
# The winget schema's bounds for License.
MIN_LICENCE, MAX_LICENCE = 3, 512


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


def spdx_expression(text):
    """True when TEXT has the form of an SPDX licence expression: identifiers (an optional + after
    one), LicenseRef-/DocumentRef- references, AND, OR, WITH and parentheses."""
    tokens = re.findall(r'\(|\)|[^\s()]+', text)
    identifier = re.compile(r'(DocumentRef-[A-Za-z0-9.-]+:)?LicenseRef-[A-Za-z0-9.-]+'
                            r'|[A-Za-z0-9][A-Za-z0-9.-]*\+?')
    position = 0

    def term():
        nonlocal position
        if position < len(tokens) and tokens[position] == '(':
            position += 1
            if not expression() or position >= len(tokens) or tokens[position] != ')':
                return False
            position += 1
            return True
        if position >= len(tokens) or tokens[position] in ('AND', 'OR', 'WITH', ')'):
            return False
        if not identifier.fullmatch(tokens[position]):
            return False
        position += 1
        if position < len(tokens) and tokens[position] == 'WITH':
            position += 1
            if position >= len(tokens) or not re.fullmatch(r'[A-Za-z0-9][A-Za-z0-9.-]*',
                                                           tokens[position]):
                return False
            position += 1
        return True

    def expression():
        nonlocal position
        if not term():
            return False
        while position < len(tokens) and tokens[position] in ('AND', 'OR'):
            position += 1
            if not term():
                return False
        return True

    return bool(tokens) and expression() and position == len(tokens)


def address_problem(option, url, what):
    """Why URL cannot stand in the manifests as OPTION, or None."""
    if re.search(r'\s', url):
        return f'{option} holds a blank: {url!r}; write a blank in an address as %20'
    if not re.match(r'(?i)https://[^/?#]+', url):
        return f'{option} wants {what} starting with https://, found {url!r}'
    if not host_and_path(url)[0].isascii():
        return (f'{option} names a host outside ASCII, {host_and_path(url)[0]!r}: write it in its '
                'xn-- form (IDNA), as a URI takes it')
    if len(plain_address(url)) > MAX_URL:
        return f'{option} is longer than {MAX_URL} characters'
    return None


# What RFC 3986 lets stand in a path as it is; every other character is percent-encoded.
PATH_CHARACTERS = "/:@!$&'()*+,;=-._~"


def plain_address(url):
    """URL as a URI holds it: the scheme and host in small letters (both are case-insensitive, and
    the manifests' checks compare them so), every other character of the path that a URI does not
    take (non-ASCII, as its UTF-8 bytes) percent-encoded, and a % that starts no %XX as %25."""
    scheme, rest = url.split('://', 1)
    host, slash, path = rest.partition('/')
    path = re.sub(r'%(?![0-9A-Fa-f]{2})', '%25', path)
    path = urllib.parse.quote(path, safe=PATH_CHARACTERS + '%?#')
    return f'{scheme.lower()}://{host.lower()}{slash}{path}'


def zip_name(version):
    return f'tipball-{version}-win32.zip'


def host_and_path(url):
    """('host', ['segment', ...]) of an https:// address, without its query and fragment."""
    rest = re.split(r'[?#]', url.split('://', 1)[1], maxsplit=1)[0]
    host, _, path = rest.partition('/')
    return host.lower(), path.split('/') if path else []


GITHUB_RELEASE = re.compile(r'https://github\.com/([^/]+)/([^/]+)/releases/download/([^/]+)/[^/]+')
# The tags whose version Scoop's GitHub checkver reads without a regex of its own.
GITHUB_PLAIN_TAGS = ('{}', 'v{}', 'V{}')


def zip_address_problem(url, version):
    """Why no installer can take URL as the address of this version's zip, or None. Scoop names
    the download after the address's last segment, up to any ?, and picks the way it unpacks it by
    that name's ending (a .zip it unzips); its autoupdate makes the next release's address by
    putting the new version where this one stands, and winget wants an address that stays this
    version's."""
    host, segments = host_and_path(url)
    if '?' in url or '#' in url:
        return (f'--url holds a query or a fragment: {url!r}; Scoop would name the download after '
                f"what comes before the ? (or rename it after the #): give the zip's plain address, "
                f'such as .../{zip_name(version)}')
    if not segments or not segments[-1]:
        return f"--url wants the zip's own address, not a folder: found {url!r}"
    if segments[-1].lower().endswith('.exe'):
        return f"--url names an exe, {segments[-1]}; give the address of the zip, {zip_name(version)}"
    if not segments[-1].lower().endswith('.zip'):
        return (f"--url must end in a name ending in .zip, found {segments[-1]!r}: Scoop names the "
                'download after the last segment and unzips it only when that name ends in .zip')
    if any(segment.lower() == 'latest' for segment in segments):
        return (f'--url changes with each release ("latest" in {url!r}): give the address that '
                f'stays this version\'s, which package indexes require')
    if not any(version in segment for segment in segments):
        return (f'--url does not hold the version {version} in its path: Scoop\'s autoupdate makes '
                'the next address by putting the new version where this one stands, and package '
                f'indexes want an address that stays this version\'s; found {url!r}')
    if host == 'github.com':
        github = GITHUB_RELEASE.fullmatch(plain_address(url))
        if not github:
            return (f'--url on GitHub wants a release asset, '
                    f'https://github.com/OWNER/REPO/releases/download/v{version}/{zip_name(version)};'
                    f' found {url!r}')
        if version not in github[3]:
            return (f'--url names the GitHub tag {github[3]!r}, which does not hold the version '
                    f"{version}: Scoop's checkver reads the version from the tag, and its "
                    'autoupdate puts the next one there')
    return None


def github_page(url):
    """The repository's page for an address on GitHub's releases, else ''."""
    github = GITHUB_RELEASE.fullmatch(plain_address(url)) if url else None
    return f'https://github.com/{github[1]}/{github[2]}' if github else ''


def licence_problem(licence):
    """Why LICENCE cannot stand in both manifests, or None."""
    if not licence.strip():
        return '--license is empty: give an SPDX identifier such as MIT'
    if licence not in LICENCE_WORDS and not spdx_expression(licence):
        return (f'--license wants an SPDX identifier or expression (MIT, Apache-2.0, '
                f'GPL-3.0-or-later, MIT OR Apache-2.0) or one of {", ".join(LICENCE_WORDS)};'
                f' found {licence!r}')
    if not MIN_LICENCE <= len(licence) <= MAX_LICENCE:
        return (f"--license {licence!r} does not fit winget's License, which takes "
                f'{MIN_LICENCE} to {MAX_LICENCE} characters')
    if scoop_licence(licence) is None:
        return (f'--license {licence!r} has no form that Scoop reads: Scoop takes identifiers '
                'joined by | (any one of them, as OR) or by , (all of them, as AND), without '
                'WITH or parentheses, and scoop info links each to its page at spdx.org')
    return None


def scoop_licence(licence):
    """LICENCE in the form Scoop reads, or None when it has none: scoop info splits a licence at
    each | and , and links every piece as one SPDX identifier, so an expression is written with |
    for OR (a choice of licences) and , for AND (each part under its own)."""
    if licence in LICENCE_WORDS:
        return licence
    words = licence.split()
    if '(' in licence or ')' in licence or 'WITH' in words:
        return None
    operators = set(words[1::2])
    if len(operators) > 1:
        return None  # AND binds before OR, which | and , cannot say
    return {'OR': '|', 'AND': ','}[operators.pop()].join(words[::2]) if operators else licence


def problems(version, url, homepage, licence):
    """One line for each value the manifests cannot take."""
    found = []
    # The patterns of PackageVersion (winget) and version (Scoop).
    if not re.fullmatch(r'[^\\/:*?"<>|\x01-\x1f]{1,128}', version) or not re.fullmatch(
            r'[\w\-.+]+', version):
        found.append(f'the version {version!r} from VERSION cannot name a package version')
    if url:
        problem = address_problem('--url', url, "the zip's address") or zip_address_problem(
            url, version)
        if problem:
            found.append(problem)
        elif not homepage and not github_page(url):
            # Scoop's schema requires a homepage; only a GitHub release names one by itself.
            found.append("--url needs --homepage, the project's own page, which Scoop's manifest "
                         "requires (an address on GitHub's releases gives the repository's page)")
    if homepage:
        problem = address_problem('--homepage', homepage, "the project's page")
        if not problem and url and not github_page(url):
            page = plain_address(homepage).rstrip('/')
            if page == plain_address(url):
                problem = (f"--homepage {homepage} is the zip itself; give the project's own page "
                           'or the folder that lists the zips')
            elif any(version in segment for segment in host_and_path(page)[1]):
                # checkver reads this page for newer releases: one of this version's own has none.
                problem = (f'--homepage {homepage} holds the version {version}: Scoop\'s checkver '
                           'reads that page for newer releases, so give one that stays, such as '
                           'the folder above')
        if problem:
            found.append(problem)
    problem = licence_problem(licence)
    if problem:
        found.append(problem)
    return found


def yaml_file(kind, fields):
    """One winget manifest: FIELDS are (key, value) with value a text or ready YAML lines."""
    lines = [f'# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}'
             f'.{WINGET_SCHEMA}.schema.json', '']
    for key, value in fields:
        lines.append(f'{key}: {quoted(value)}' if isinstance(value, str) else f'{key}:')
        if not isinstance(value, str):
            lines.extend(value)
    return '\n'.join(lines) + '\n'


def version_pattern(text, version):
    """A regular expression for TEXT with the version as the first group and each further
    occurrence of it as any version: what a page that links this release shows of it."""
    pieces = [re.escape(piece) for piece in text.split(version)]
    return pieces[0] + r'([\d.]+)' + r'[\d.]+'.join(pieces[1:])


def zip_pattern(url, version):
    """The part of URL from its first segment holding VERSION to its end, as version_pattern."""
    segments = url.split('://', 1)[1].split('/')[1:]
    first = next(i for i, segment in enumerate(segments) if version in segment)
    return version_pattern('/'.join(segments[first:]), version)


def scoop_checkver(url, homepage, version):
    """How a bucket finds the newest version: on GitHub, from the page of the latest release,
    whose links name its tag (Scoop's own pattern reads a tag VERSION or vVERSION; another form
    gets a pattern of its own); elsewhere, from links on the project's page, newest first."""
    github = GITHUB_RELEASE.fullmatch(url)
    if not github:
        return {'url': homepage, 'regex': zip_pattern(url, version)}
    checkver = {'github': github_page(url)}
    if github[3] not in [tag.format(version) for tag in GITHUB_PLAIN_TAGS]:
        checkver['regex'] = '/releases/tag/' + version_pattern(github[3], version)
    return checkver


def scoop_manifest(version, url, homepage, licence, digest):
    # The address holds the version, so a bucket can keep the package current: checkver finds the
    # newest version, autoupdate makes its address.
    return {'version': version,
            'description': LOCALES['en-US']['ShortDescription'],
            'homepage': homepage,
            'license': scoop_licence(licence),
            'url': url,
            'hash': digest,
            'bin': 'tipball.exe',
            'checkver': scoop_checkver(url, homepage, version),
            'autoupdate': {'url': url.replace(version, '$version')}}


def winget_files(version, url, homepage, licence, digest, release_date):
    head = [('PackageIdentifier', PACKAGE_ID), ('PackageVersion', version)]
    tail = [('ManifestVersion', WINGET_SCHEMA)]
    files = {
        f'{PACKAGE_ID}.yaml': yaml_file('version', head + [
            ('DefaultLocale', DEFAULT_LOCALE), ('ManifestType', 'version')] + tail),
        f'{PACKAGE_ID}.installer.yaml': yaml_file('installer', head + [
            ('InstallerType', 'zip'),
            ('NestedInstallerType', 'portable'),
            ('NestedInstallerFiles', [f"- RelativeFilePath: {quoted('tipball.exe')}",
                                      f"  PortableCommandAlias: {quoted('tipball')}"]),
            ('ReleaseDate', release_date),
            # The exe is 32-bit; winget offers an x86 installer on x64 and Arm64 Windows too.
            ('Installers', ['- Architecture: x86',
                            f'  InstallerUrl: {quoted(url)}',
                            f'  InstallerSha256: {quoted(digest.upper())}']),
            ('ManifestType', 'installer')] + tail),
    }
    for locale, texts in LOCALES.items():
        kind = 'defaultLocale' if locale == DEFAULT_LOCALE else 'locale'
        fields = [('PackageLocale', locale), ('Publisher', texts['Publisher']),
                  ('PackageName', PACKAGE_NAME)]
        fields += [('PackageUrl', homepage), ('License', licence),
                   ('ShortDescription', texts['ShortDescription']), ('ManifestType', kind)]
        files[f'{PACKAGE_ID}.locale.{locale}.yaml'] = yaml_file(kind, head + fields + tail)
    return files


def winget_folder(version):
    """Where the community repository keeps this version: manifests/<first letter>/<publisher
    part>/<package part>/<version>."""
    return os.path.join('manifests', PACKAGE_ID[0].lower(), *PACKAGE_ID.split('.'), version)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as out:
        out.write(text)


def refuse(found):
    for line in found:
        print(f'release: {line}', file=sys.stderr)
    sys.exit(1)


def main():
    command, arguments = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ('', [])
    if command == 'check' and len(arguments) == 4:
        found = problems(*arguments)
        if found:
            refuse(found)
        version, url, homepage, _ = arguments
        print(plain_address(homepage) if homepage else github_page(url))
        return
    if command != 'write' or len(arguments) != 7:
        sys.exit(__doc__)
    out_dir, zip_path, version, url, homepage, licence, release_date = arguments
    found = problems(version, url, homepage, licence) + ([] if url else ['the manifests need --url'])
    if found:
        refuse(found)
    url = plain_address(url)
    homepage = plain_address(homepage) if homepage else github_page(url)
    with open(zip_path, 'rb') as archive:
        digest = hashlib.sha256(archive.read()).hexdigest()

    scoop = scoop_manifest(version, url, homepage, licence, digest)
    write(os.path.join(out_dir, 'tipball.json'), json.dumps(scoop, indent=4, ensure_ascii=False) + '\n')
    folder = os.path.join(out_dir, winget_folder(version))
    for name, text in winget_files(version, url, homepage, licence, digest, release_date).items():
        write(os.path.join(folder, name), text)


if __name__ == '__main__':
    main()
