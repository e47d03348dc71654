#include "platform/FolderOpener.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/win32/Utf.h"

#include "Win32Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace zentrova::platform {
namespace {

std::string fakeExplorer() {
    std::string self = executablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + WIN32_FAKE_EXPLORER_NAME;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this one
// returns the path so it can be used inline.
std::string makeFolder(const std::string& path) {
    EXPECT_TRUE(CreateDirectoryW(win32::widen(path).c_str(), nullptr)) << path;
    return path;
}

// Starts the stand-in through the opener and gives the arguments it saw; none when the opener refused.
// The stand-in writes into a file of its own for every start, named by its environment.
std::optional<std::vector<std::string>> argumentsSeen(const std::string& folder, const std::string& out) {
    // The child inherits this process's environment, so the variable must be set before
    // openFolderWith starts it; each call overwrites it with that start's own file.
    SetEnvironmentVariableW(L"ZENTROVA_FAKE_EXPLORER_OUT", win32::widen(out).c_str());
    if (!openFolderWith(fakeExplorer(), folder)) return std::nullopt;
    for (int waited = 0; waited < 10000 && GetFileAttributesA(out.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20) {
        Sleep(20);
    }
    const std::string record = slurp(out);
    std::vector<std::string> fields;
    size_t from = 0;
    // Each field ends in a NUL, and bytes after the last NUL are dropped. Example: "1\0C:\x\0"
    // gives {"1", "C:\x"}, and the function returns {"C:\x"}.
    for (size_t end = record.find('\0'); end != std::string::npos; from = end + 1, end = record.find('\0', from)) {
        fields.push_back(record.substr(from, end - from));
    }
    // A missing or empty file still returns a value, so the comparison fails visibly; nullopt is
    // kept to mean only that the opener refused.
    if (fields.empty()) return std::vector<std::string>{"(nothing written)"};
    EXPECT_EQ(fields.front(), std::to_string(fields.size() - 1)) << "argument count";
    return std::vector<std::string>(fields.begin() + 1, fields.end());
}

TEST(Win32FolderOpener, TheFolderArrivesWholeAsTheOnlyArgument) {
    const std::string root = scratchDir("opener");
    struct Case {
        std::string given;
        std::string expected;
    };
    const std::string spaced = makeFolder(joinPath(root, "Capturas QA 2024"));
    const std::string comma = makeFolder(joinPath(root, "a,b"));
    const std::string meta = makeFolder(joinPath(root, "it's & ^ %PATH% (x) !y!"));
    const std::string accents = makeFolder(joinPath(root, "\xc3\xb1" "and\xc3\xba \xc3\xa9"));
    const std::string nested = makeFolder(joinPath(spaced, "Sub carpeta"));
    std::string forward = nested;
    for (auto& c : forward) {
        if (c == '\\') c = '/';
    }
    const std::vector<Case> cases = {
        {spaced, spaced},
        {comma, comma},
        {meta, meta},
        {accents, accents},
        {spaced + "\\", spaced},  // a trailing backslash would escape the closing quote
        {spaced + "\\\\", spaced},
        {forward, nested},
        {"C:\\", "C:\\"},
    };
    // n gives each start a separate output file, so a late write from one case cannot be read as
    // another's.
    int n = 0;
    for (const auto& c : cases) {
        const std::string out = joinPath(root, "seen" + std::to_string(n++) + ".txt");
        const auto seen = argumentsSeen(c.given, out);
        ASSERT_TRUE(seen.has_value()) << c.given;
        EXPECT_EQ(*seen, std::vector<std::string>{c.expected}) << c.given;
        // What folderToOpen predicts must match what actually reached the process.
        EXPECT_EQ(folderToOpen(c.given), c.expected) << c.given;
    }
}

TEST(Win32FolderOpener, WhatIsNotAnExistingLocalFolderIsNeverHandedOver) {
    const std::string root = scratchDir("refused");
    const std::string folder = makeFolder(joinPath(root, "Proyecto"));
    const std::string file = joinPath(root, "capture.png");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // With the working directory at root, "Proyecto" and "." name real folders, so their refusal
    // can only come from their relative form.
    SetCurrentDirectoryA(root.c_str());
    const std::vector<std::string> refused = {
        "",
        "Proyecto",  // a folder of the working directory, by a relative name
        ".",
        folder.substr(0, 2) + folder.substr(3),  // "C:dir": relative to the drive's current folder
        folder.substr(2),                       // "\dir": relative to the current drive
        file,
        joinPath(root, "missing"),
        "\\\\localhost\\C$\\windows",
        "//localhost/C$/windows",
        "\\\\?\\" + folder,
        "\\\\.\\" + folder,
        "file:///" + folder,
        "https://example.com/",
        folder + "\\\"quoted\"",  // no folder's name holds a quote
        folder + ":stream",
        folder + "::$INDEX_ALLOCATION",
        folder + std::string(1, '\0') + "\\..\\missing",
        "/select," + folder,
    };
    int n = 0;
    for (const std::string& path : refused) {
        const std::string out = joinPath(root, "seen" + std::to_string(n++) + ".txt");
        EXPECT_FALSE(folderToOpen(path).has_value()) << path;
        // argumentsSeen gives nullopt only when openFolderWith returned false, so this checks that
        // nothing was started.
        EXPECT_FALSE(argumentsSeen(path, out).has_value()) << path;
        EXPECT_FALSE(createFolderOpener()->openFolder(path)) << path;
    }
    // Whatever a refused path might have started would have written by the time a good one's stand-in has.
    const auto seen = argumentsSeen(folder, joinPath(root, "good.txt"));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, std::vector<std::string>{folder});
    // None of the refused cases may have left its output file. Their numbers run from 0 to n - 1.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(GetFileAttributesA(joinPath(root, "seen" + std::to_string(i) + ".txt").c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << refused[static_cast<size_t>(i)];
    }
}

}  // namespace
}  // namespace zentrova::platform
