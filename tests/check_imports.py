#!/usr/bin/env python3
"""Checks that the shipped programs of a Windows build import only known DLLs.

    check_imports.py BUILD_DIR

Windows looks for a program's imported DLLs in the program's own folder
first, except for the system's known DLLs (and ntdll and the api-ms-win-*
API sets, which never come from a folder): any other DLL imported by Renewer
could be replaced by one dropped into the game folder. The import table is
read with MinGW's objdump of the program's architecture; without it the
check is skipped (exit code 77), never passed.
"""
import os
import re
import shutil
import struct
import subprocess
import sys

SKIP_CODE = 77  # CTest's SKIP_RETURN_CODE for this check

PROGRAMS = ["Renewer.exe", "Installer.exe", "RenewerPublish.exe"]

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on Windows 7
# to 11 (the entries every one of them has), and ntdll, which is always loaded first.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll",
    "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll",
    "ws2_32.dll", "ntdll.dll",
}

OBJDUMP = {0x14C: "i686-w64-mingw32-objdump", 0x8664: "x86_64-w64-mingw32-objdump"}


def machine(path):
    with open(path, "rb") as f:
        image = f.read(4096)
    (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise SystemExit("%s is no PE image" % path)
    return struct.unpack_from("<H", image, pe_offset + 4)[0]


def imports(path):
    out = subprocess.run([OBJDUMP[machine(path)], "-p", path], stdout=subprocess.PIPE, check=True).stdout.decode()
    return sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", out)})


def main():
    build = sys.argv[1]
    objdumps = {OBJDUMP[machine(os.path.join(build, program))] for program in PROGRAMS}
    missing = sorted(tool for tool in objdumps if shutil.which(tool) is None)
    if missing:
        print("SKIPPED: %s is not installed here (tools/install-deps.sh installs it)" % ", ".join(missing))
        return SKIP_CODE
    failed = False
    for program in PROGRAMS:
        dlls = imports(os.path.join(build, program))
        unknown = [d for d in dlls if d not in KNOWN_DLLS and not d.startswith("api-ms-win-")]
        print("%s imports %s" % (program, ", ".join(dlls)))
        if not dlls or unknown:
            print("  not a known DLL: %s" % ", ".join(unknown or ["(no imports read)"]))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
