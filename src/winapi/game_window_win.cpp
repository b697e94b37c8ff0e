#include "winapi/game_window.h"
#include "winapi/game_window_internal.h"

#include "base/logging.h"
#include "base/wide_text.h"

#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace winapi {
namespace {

// Class names and titles are read into buffers of this many UTF-16 units, so at most the first
// 255 are compared; a longer configured title never matches.
constexpr int NAME_BUFFER = 256;
constexpr std::wstring_view MAGPIE_CLASS_PREFIX = L"Window_Magpie_";

std::wstring class_name_of(HWND window) {
    wchar_t buffer[NAME_BUFFER] = {};
    GetClassNameW(window, buffer, NAME_BUFFER);
    return buffer;
}

std::wstring title_of(HWND window) {
    wchar_t buffer[NAME_BUFFER] = {};
    GetWindowTextW(window, buffer, NAME_BUFFER);
    return buffer;
}

bool is_magpie_class(const std::wstring& class_name) {
    return class_name.starts_with(MAGPIE_CLASS_PREFIX);
}

// One enumeration's question and answer; the callback writes only here.
struct Search {
    std::wstring title;
    bool skip_minimised = false; // first match: minimised windows do not count
    bool stop_at_first = true;   // first match wins; otherwise the last of each kind is kept
    HWND magpie = nullptr;
    HWND game = nullptr;
};

BOOL CALLBACK visit_window(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window) || (search.skip_minimised && IsIconic(window))) {
        return TRUE;
    }
    if (is_magpie_class(class_name_of(window))) {
        search.magpie = window;
    } else if (title_of(window) == search.title) {
        search.game = window;
    } else {
        return TRUE;
    }
    return search.stop_at_first ? FALSE : TRUE;
}

// First match: is any game or Magpie window shown at all?
bool any_game_or_magpie(const std::string& title, bool skip_minimised) {
    Search search;
    search.title = base::wide_from_utf8(title);
    search.skip_minimised = skip_minimised;
    EnumWindows(visit_window, reinterpret_cast<LPARAM>(&search));
    return search.magpie != nullptr || search.game != nullptr;
}

} // namespace

bool _fg_is_our_process(void* window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(static_cast<HWND>(window), &owner);
    return owner == GetCurrentProcessId();
}

bool _game_window_available(const std::string& title) {
    return any_game_or_magpie(title, true);
}

bool is_game_or_magpie_visible(const std::string& title) {
    return any_game_or_magpie(title, false);
}

bool is_game_foreground(const std::string& title) {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) {
        return false;
    }
    const std::wstring class_name = class_name_of(foreground);
    const std::wstring window_title = title_of(foreground);
    // Our own windows count: the tracker's window, its popups, the region selector, the builder.
    const bool qualifies = is_magpie_class(class_name) || window_title == base::wide_from_utf8(title) ||
                           _fg_is_our_process(foreground);
    if (!qualifies) {
        logging::log().debug("is_game_foreground: fg='{}' cls='{}' not game/magpie/ours",
                             base::utf8_from_wide(window_title), base::utf8_from_wide(class_name));
        return false;
    }
    if (!_game_window_available(title)) {
        logging::log().debug("is_game_foreground: fg ok but no visible/non-iconic game window");
        return false;
    }
    return true;
}

std::optional<GameWindowRect> find_game_window_rect(const std::string& title) {
    Search search;
    search.title = base::wide_from_utf8(title);
    search.stop_at_first = false;
    EnumWindows(visit_window, reinterpret_cast<LPARAM>(&search));

    // Magpie's host window is what the screen shows when it runs, so it wins over the game.
    HWND chosen = search.magpie != nullptr ? search.magpie : search.game;
    if (chosen == nullptr) {
        return std::nullopt;
    }
    GameWindowRect result;
    result.source_label = search.magpie != nullptr ? "Magpie scaled window" : "'" + title + "' window";

    // A window that vanished since the enumeration makes both calls fail: the rectangle stays
    // (0, 0, 0, 0), which the callers' size check turns away.
    RECT client{};
    GetClientRect(chosen, &client);
    POINT origin{0, 0};
    ClientToScreen(chosen, &origin);
    result.x = origin.x;
    result.y = origin.y;
    result.width = client.right - client.left;
    result.height = client.bottom - client.top;
    return result;
}

} // namespace winapi
