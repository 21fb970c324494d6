"""The shipped exe: its size in bytes and the DLLs it imports (read with the exe checks' PE
reader), each marked KnownDLL or not by the same table the exe checks use."""

import os
import sys

from common import REPO

sys.path.insert(0, os.path.join(REPO, 'tests', 'exe'))

import check_exe  # noqa: E402
import pe_file  # noqa: E402


def facts(path):
    with open(path, 'rb') as f:
        data = f.read()
    pe = pe_file.read_pe(data)
    dlls = pe_file.imported_dlls(pe, data)
    return {'path': os.path.relpath(path, REPO), 'bytes': len(data),
            'dlls': [{'name': d, 'known': check_exe.is_allowed_import(d)} for d in dlls]}
