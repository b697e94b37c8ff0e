#include "winapi/game_window.h"
#include "winapi/game_window_internal.h"

#include "base/logging.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

// The locator on an X display: top-level windows are the window manager's client list when it
// keeps one, otherwise the children of the root window. XCB rather than Xlib: each reply carries
// its own error, so a window that vanishes mid-call costs a non-match instead of going through
// the process-wide Xlib error handler, and every call can use its own connection on any thread.
namespace winapi {
namespace {

constexpr std::string_view MAGPIE_CLASS_PREFIX = "Window_Magpie_";
// Titles are compared over at most this many UTF-16 units, as the Windows locator reads them.
constexpr std::size_t TITLE_UNITS = 255;
constexpr std::uint32_t ICONIC_STATE = 3;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The atoms the locator asks about; none for a name that no client ever created.
struct Atoms {
    xcb_atom_t net_wm_name = XCB_ATOM_NONE;
    xcb_atom_t wm_state = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state_hidden = XCB_ATOM_NONE;
    xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
    xcb_atom_t net_active_window = XCB_ATOM_NONE;
    xcb_atom_t net_client_list_stacking = XCB_ATOM_NONE;
    xcb_atom_t net_supporting_wm_check = XCB_ATOM_NONE;
};

class Connection {
public:
    Connection() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            intern_atoms();
        }
    }
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return root_ != XCB_WINDOW_NONE; }
    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }

    const Atoms& atoms() const { return atoms_; }

    // A property's bytes; nothing when the window or the property is missing.
    std::optional<std::string> property(xcb_window_t window, xcb_atom_t name,
                                        xcb_atom_t* type = nullptr) const {
        if (name == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        auto reply = owned(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
        if (!reply || reply->format == 0) {
            return std::nullopt;
        }
        if (type != nullptr) {
            *type = reply->type;
        }
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // A property of 32-bit values (window lists, states, process ids).
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t name) const {
        const auto bytes = property(window, name);
        std::vector<std::uint32_t> values(bytes ? bytes->size() / 4 : 0);
        if (!values.empty()) {
            std::copy_n(bytes->data(), values.size() * 4, reinterpret_cast<char*>(values.data()));
        }
        return values;
    }

private:
    // All requests first, then the replies: one round trip instead of one per atom.
    void intern_atoms() {
        const std::pair<std::string_view, xcb_atom_t*> names[] = {
            {"_NET_WM_NAME", &atoms_.net_wm_name},
            {"WM_STATE", &atoms_.wm_state},
            {"_NET_WM_STATE", &atoms_.net_wm_state},
            {"_NET_WM_STATE_HIDDEN", &atoms_.net_wm_state_hidden},
            {"_NET_WM_PID", &atoms_.net_wm_pid},
            {"_NET_ACTIVE_WINDOW", &atoms_.net_active_window},
            {"_NET_CLIENT_LIST_STACKING", &atoms_.net_client_list_stacking},
            {"_NET_SUPPORTING_WM_CHECK", &atoms_.net_supporting_wm_check},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [name, atom] : names) {
            cookies.push_back(
                xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(name.size()), name.data()));
        }
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            *names[i].second = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    Atoms atoms_;
};

std::string latin1_to_utf8(const std::string& text) {
    std::string utf8;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string title_of(const Connection& x, xcb_window_t window) {
    if (auto title = x.property(window, x.atoms().net_wm_name)) {
        return *title;
    }
    xcb_atom_t type = XCB_ATOM_NONE;
    const auto title = x.property(window, XCB_ATOM_WM_NAME, &type);
    if (!title) {
        return {};
    }
    return type == XCB_ATOM_STRING ? latin1_to_utf8(*title) : *title;
}

// The class half of WM_CLASS ("instance\0class\0").
std::string class_of(const Connection& x, xcb_window_t window) {
    const auto both = x.property(window, XCB_ATOM_WM_CLASS);
    if (!both) {
        return {};
    }
    const auto split = both->find('\0');
    if (split == std::string::npos) {
        return {};
    }
    const std::string rest = both->substr(split + 1);
    return rest.substr(0, rest.find('\0'));
}

// The leading part of UTF-8 text that fits in `units` UTF-16 units.
std::string_view first_utf16_units(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t cost = length == 4 ? 2 : 1;
        if (used + cost > units) {
            break;
        }
        used += cost;
        at = std::min(text.size(), at + length);
    }
    return text.substr(0, at);
}

bool title_matches(std::string_view window_title, std::string_view title) {
    // A title longer than the units compared never matches, as on Windows.
    return first_utf16_units(title, TITLE_UNITS) == title &&
           first_utf16_units(window_title, TITLE_UNITS) == title;
}

bool is_magpie_class(const std::string& class_name) {
    return class_name.starts_with(MAGPIE_CLASS_PREFIX);
}

struct Shown {
    bool visible = false;   // on screen, or minimised (a minimised window counts as shown)
    bool minimised = false; // iconified by the window manager
};

Shown shown_state(const Connection& x, xcb_window_t window) {
    Shown shown;
    auto attributes =
        owned(xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto wm_state = x.cardinals(window, x.atoms().wm_state);
    const auto net_state = x.cardinals(window, x.atoms().net_wm_state);
    const xcb_atom_t hidden = x.atoms().net_wm_state_hidden;
    shown.minimised = (!wm_state.empty() && wm_state[0] == ICONIC_STATE) ||
                      (hidden != XCB_ATOM_NONE && std::ranges::find(net_state, hidden) != net_state.end());
    shown.visible = mapped || shown.minimised;
    return shown;
}

std::vector<xcb_window_t> children_of(const Connection& x, xcb_window_t window) {
    auto tree = owned(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

bool is_client(const Connection& x, xcb_window_t window) {
    return x.property(window, x.atoms().wm_state) || x.property(window, XCB_ATOM_WM_NAME) ||
           x.property(window, x.atoms().net_wm_name);
}

// The application's own window inside a top-level one: itself, or the child a reparenting
// window manager put into its frame.
xcb_window_t client_of(const Connection& x, xcb_window_t top_level) {
    if (is_client(x, top_level)) {
        return top_level;
    }
    for (const xcb_window_t child : children_of(x, top_level)) {
        if (is_client(x, child)) {
            return child;
        }
    }
    return top_level;
}

// Whether a window manager runs that keeps the shared lists: its check window names itself.
// A window manager that has ended leaves its lists behind on the root window; they are ignored.
bool window_manager_runs(const Connection& x) {
    const auto check = x.cardinals(x.root(), x.atoms().net_supporting_wm_check);
    if (check.empty() || check[0] == XCB_WINDOW_NONE) {
        return false;
    }
    const auto self = x.cardinals(check[0], x.atoms().net_supporting_wm_check);
    return !self.empty() && self[0] == check[0];
}

// All top-level windows, the topmost first.
std::vector<xcb_window_t> top_level_windows(const Connection& x) {
    std::vector<xcb_window_t> windows;
    if (window_manager_runs(x)) {
        windows = x.cardinals(x.root(), x.atoms().net_client_list_stacking);
    }
    if (windows.empty()) {
        windows = children_of(x, x.root());
        for (auto& window : windows) {
            window = client_of(x, window);
        }
    }
    std::ranges::reverse(windows);
    return windows;
}

struct Found {
    xcb_window_t magpie = XCB_WINDOW_NONE;
    xcb_window_t game = XCB_WINDOW_NONE;
};

// First match (or, with keep_last, the last of each kind) over the visible top-level windows.
Found search(const Connection& x, const std::string& title, bool skip_minimised, bool keep_last) {
    Found found;
    for (const xcb_window_t window : top_level_windows(x)) {
        const Shown shown = shown_state(x, window);
        if (!shown.visible || (skip_minimised && shown.minimised)) {
            continue;
        }
        if (is_magpie_class(class_of(x, window))) {
            found.magpie = window;
        } else if (title_matches(title_of(x, window), title)) {
            found.game = window;
        } else {
            continue;
        }
        if (!keep_last) {
            break;
        }
    }
    return found;
}

bool any_game_or_magpie(const std::string& title, bool skip_minimised) {
    Connection x;
    if (!x.ok()) {
        return false;
    }
    const Found found = search(x, title, skip_minimised, false);
    return found.magpie != XCB_WINDOW_NONE || found.game != XCB_WINDOW_NONE;
}

// The top-level window that has the keyboard: the window manager's active window, else the
// input focus (with focus following the pointer, the window under it); none when nobody has it.
xcb_window_t foreground_window(const Connection& x) {
    if (window_manager_runs(x) && x.property(x.root(), x.atoms().net_active_window)) {
        const auto active = x.cardinals(x.root(), x.atoms().net_active_window);
        return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active[0];
    }
    auto focus = owned(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE) {
        return XCB_WINDOW_NONE;
    }
    xcb_window_t window = focus->focus;
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == x.root()) {
        auto pointer = owned(xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr));
        return pointer && pointer->child != XCB_WINDOW_NONE ? client_of(x, pointer->child)
                                                            : xcb_window_t{XCB_WINDOW_NONE};
    }
    // Focus may sit on a child window: climb to the child of the root.
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = owned(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
        if (!tree || tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        window = tree->parent;
    }
    return client_of(x, window);
}

bool owned_by_this_process(const Connection& x, xcb_window_t window) {
    const auto pid = x.cardinals(window, x.atoms().net_wm_pid);
    return !pid.empty() && static_cast<pid_t>(pid[0]) == getpid();
}

} // namespace

bool _fg_is_our_process(void* window) {
    Connection x;
    return x.ok() &&
           owned_by_this_process(x, static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window)));
}

bool _game_window_available(const std::string& title) {
    return any_game_or_magpie(title, true);
}

bool is_game_or_magpie_visible(const std::string& title) {
    return any_game_or_magpie(title, false);
}

bool is_game_foreground(const std::string& title) {
    Connection x;
    if (!x.ok()) {
        return true; // no display to ask: the gate stays open, as when the question fails
    }
    const xcb_window_t foreground = foreground_window(x);
    if (foreground == XCB_WINDOW_NONE) {
        return false;
    }
    const std::string class_name = class_of(x, foreground);
    const std::string window_title = title_of(x, foreground);
    // Our own windows count: the tracker's window, its popups, the region selector, the builder.
    const bool qualifies = is_magpie_class(class_name) || title_matches(window_title, title) ||
                           owned_by_this_process(x, foreground);
    if (!qualifies) {
        logging::log().debug("is_game_foreground: fg='{}' cls='{}' not game/magpie/ours", window_title,
                             class_name);
        return false;
    }
    const Found found = search(x, title, true, false);
    if (found.magpie == XCB_WINDOW_NONE && found.game == XCB_WINDOW_NONE) {
        logging::log().debug("is_game_foreground: fg ok but no visible/non-iconic game window");
        return false;
    }
    return true;
}

std::optional<GameWindowRect> find_game_window_rect(const std::string& title) {
    Connection x;
    if (!x.ok()) {
        return std::nullopt;
    }
    const Found found = search(x, title, false, true);
    // Magpie's host window is what the screen shows when it runs, so it wins over the game.
    const xcb_window_t chosen = found.magpie != XCB_WINDOW_NONE ? found.magpie : found.game;
    if (chosen == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    GameWindowRect result;
    result.source_label = found.magpie != XCB_WINDOW_NONE ? "Magpie scaled window" : "'" + title + "' window";

    // A window that vanished since the search gives no replies: the rectangle stays (0, 0, 0, 0),
    // which the callers' size check turns away.
    auto geometry = owned(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), chosen), nullptr));
    auto origin = owned(xcb_translate_coordinates_reply(
        x.get(), xcb_translate_coordinates(x.get(), chosen, x.root(), 0, 0), nullptr));
    if (geometry && origin) {
        result.x = origin->dst_x;
        result.y = origin->dst_y;
        result.width = geometry->width;
        result.height = geometry->height;
    }
    return result;
}

} // namespace winapi
