/* concat: the plain Win32 concatenation the Windows build is measured against.
 *   concat OUTPUT LISTFILE
 * LISTFILE names one input file a line (UTF-8). Each input is opened, read a
 * MiB at a time and written to OUTPUT in one pass; nothing else. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static char buffer[1 << 20];

static HANDLE open_wide(const char* path, DWORD access, DWORD disposition) {
    wchar_t wide[MAX_PATH * 4];
    if (!MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH * 4)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide, access, FILE_SHARE_READ, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: concat OUTPUT LISTFILE\n");
        return 2;
    }
    FILE* list = fopen(argv[2], "rb");
    HANDLE out = open_wide(argv[1], GENERIC_WRITE, CREATE_ALWAYS);
    if (!list || out == INVALID_HANDLE_VALUE) return 1;
    char line[MAX_PATH * 4];
    while (fgets(line, sizeof line, list)) {
        line[strcspn(line, "\r\n")] = 0;
        if (!line[0]) continue;
        HANDLE in = open_wide(line, GENERIC_READ, OPEN_EXISTING);
        if (in == INVALID_HANDLE_VALUE) return 1;
        DWORD got, put;
        while (ReadFile(in, buffer, sizeof buffer, &got, NULL) && got > 0)
            if (!WriteFile(out, buffer, got, &put, NULL) || put != got) return 1;
        CloseHandle(in);
    }
    CloseHandle(out);
    fclose(list);
    return 0;
}
