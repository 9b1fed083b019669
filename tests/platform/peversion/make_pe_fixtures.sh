#!/bin/sh
# Builds the executables the version-resource tests read, with mingw-w64:
#   app32.exe      PE32, one translation 0409/04B0, fixed 5.1.2600.0 while the
#                  FileVersion string says 9.9.9.9; a TAB and other control
#                  characters inside a value; a value of 3000 characters
#   lib64.dll      PE32+, translations 0409/04B0 and 0407/04B0, two tables
#   neutral64.dll  PE32+, translations 0409/04E4 then 0000/04B0
#   bare32.exe     PE32 without any resource
#   launcher32.exe PE32, one table 080904B0 while the Translation entry says
#                  0409/04B0 (as real MSVC-built launchers have it)
#   novar32.exe    PE32, a table 040704B0 and no VarFileInfo at all
# Usage: make_pe_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"

cat > main.c <<'C'
int main(void) { return 0; }
C
cat > lib.c <<'C'
int orbica_fixture(void) { return 1; }
C

long=$(printf 'L%.0s' $(seq 1 3000))

cat > app32.rc <<RC
1 VERSIONINFO
FILEVERSION 5,1,2600,0
PRODUCTVERSION 5,1,2600,0
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Orbica Test Works"
      VALUE "FileDescription", "Tab\there\001bell"
      VALUE "FileVersion", "9.9.9.9"
      VALUE "InternalName", "app32"
      VALUE "LegalCopyright", "(c) 2003 \251 Test"
      VALUE "OriginalFilename", "app32.exe"
      VALUE "ProductName", "Orbica Fixture"
      VALUE "ProductVersion", "5.1"
      VALUE "SpecialBuild", "special-1"
      VALUE "Comments", "$long"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1200
  END
END
RC

cat > lib64.rc <<'RC'
1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 1,2,0,0
FILETYPE 2
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "English Company"
      VALUE "ProductName", "Library"
    END
    BLOCK "040704B0"
    BEGIN
      VALUE "CompanyName", "Deutsche Firma"
      VALUE "ProductName", "Bibliothek"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1200, 0x0407, 1200
  END
END
RC

cat > neutral64.rc <<'RC'
1 VERSIONINFO
FILEVERSION 2,0,0,7
PRODUCTVERSION 2,0,0,7
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "CompanyName", "First Table"
      VALUE "SpecialBuild", "from-first"
    END
    BLOCK "000004B0"
    BEGIN
      VALUE "CompanyName", "Neutral Table"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252, 0x0000, 1200
  END
END
RC

cat > launcher32.rc <<'RC'
1 VERSIONINFO
FILEVERSION 3,1,0,0
PRODUCTVERSION 3,1,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "080904B0"
    BEGIN
      VALUE "CompanyName", "British Launcher Ltd"
      VALUE "FileVersion", "3.1"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1200
  END
END
RC

cat > novar32.rc <<'RC'
1 VERSIONINFO
FILEVERSION 4,0,0,1
PRODUCTVERSION 4,0,0,1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040704B0"
    BEGIN
      VALUE "CompanyName", "Ohne Var GmbH"
    END
  END
END
RC

for name in launcher32 novar32; do
  i686-w64-mingw32-windres $name.rc -O coff -o $name.res
  i686-w64-mingw32-gcc -s -o $name.exe main.c $name.res
done
i686-w64-mingw32-windres app32.rc -O coff -o app32.res
i686-w64-mingw32-gcc -s -o app32.exe main.c app32.res
x86_64-w64-mingw32-windres lib64.rc -O coff -o lib64.res
x86_64-w64-mingw32-gcc -s -shared -o lib64.dll lib.c lib64.res
x86_64-w64-mingw32-windres neutral64.rc -O coff -o neutral64.res
x86_64-w64-mingw32-gcc -s -shared -o neutral64.dll lib.c neutral64.res
i686-w64-mingw32-gcc -s -o bare32.exe main.c
rm -f ./*.res ./*.rc main.c lib.c
