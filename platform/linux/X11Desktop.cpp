#include "platform/linux/X11Desktop.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace tw {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The message another copy sends to ask this one to show itself.
constexpr const char* kShowAtom = "_TARNWICK_SHOW";

// _NET_WM_STATE client message actions and the source of the request.
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;

bool g_saidNoActiveWindow = false;
bool g_saidNoAbove = false;
bool g_saidNoXTest = false;
bool g_saidNoKey = false;

// The title of a window as the window manager shows it: _NET_WM_NAME in UTF-8
// when set, else WM_NAME. Both are asked for at once.
struct TitleCookies {
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
};

TitleCookies AskTitle(xcb_connection_t* c, xcb_window_t window) {
    constexpr uint32_t kMaxWords = 1024; // titles longer than 4 KiB never match
    return {
        xcb_get_property(c, 0, window, x11::Atom("_NET_WM_NAME"), x11::Atom("UTF8_STRING"), 0,
                         kMaxWords),
        xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxWords)};
}

// Collects the replies of AskTitle; nothing when neither name is set.
std::optional<QString> TakeTitle(xcb_connection_t* c, const TitleCookies& cookies) {
    auto netName = Own(xcb_get_property_reply(c, cookies.netName, nullptr));
    auto name = Own(xcb_get_property_reply(c, cookies.name, nullptr));
    auto text = [](const xcb_get_property_reply_t* r) {
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                          xcb_get_property_value_length(r));
    };
    if (netName && netName->type != XCB_NONE && netName->format == 8)
        return QString::fromUtf8(text(netName.get()));
    if (name && name->type != XCB_NONE && name->format == 8) {
        const QByteArray bytes = text(name.get());
        return name->type == x11::Atom("UTF8_STRING") ? QString::fromUtf8(bytes)
                                                      : QString::fromLatin1(bytes);
    }
    return std::nullopt;
}

std::vector<xcb_window_t> TakeChildren(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    auto tree = Own(xcb_query_tree_reply(c, cookie, nullptr));
    if (!tree) return {};
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    return {kids, kids + xcb_query_tree_children_length(tree.get())};
}

// Whether the window manager says it handles `atom` (listed in _NET_SUPPORTED).
bool WindowManagerSupports(xcb_connection_t* c, const char* atom) {
    const xcb_atom_t wanted = x11::Atom(atom);
    auto reply = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x11::Root(), x11::Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + n, wanted) != atoms + n;
}

void SendClientMessage(xcb_connection_t* c, xcb_window_t to, uint32_t eventMask, xcb_window_t about,
                       xcb_atom_t type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = about;
    ev.type = type;
    std::copy(data.begin(), data.end(), ev.data.data32);
    // Checked, so a window that has gone away since it was found costs no
    // error message from Qt's event handling.
    auto error = Own(xcb_request_check(
        c, xcb_send_event_checked(c, 0, to, eventMask, reinterpret_cast<const char*>(&ev))));
}

} // namespace

namespace x11 {

void SayOnce(bool& flag, const QByteArray& line) {
    if (flag) return;
    flag = true;
    std::fprintf(stderr, "tarnwick-contacts: %s\n", line.constData());
    std::fflush(stderr);
}

xcb_connection_t* Connection() {
    static bool said = false;
    if (!qGuiApp) return nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        SayOnce(said, "not running on X11 (Qt platform \"" +
                          QGuiApplication::platformName().toUtf8() +
                          "\"): finding and activating windows, the top-most band, the "
                          "activation key and key sending are off; with XWayland, "
                          "QT_QPA_PLATFORM=xcb turns them on");
        return nullptr;
    }
    auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x ? x->connection() : nullptr;
    if (!c) SayOnce(said, "Qt gives no X11 connection: the desktop services are off");
    return c;
}

uint32_t Root() {
    static xcb_connection_t* cachedFor = nullptr;
    static xcb_window_t root = 0;
    xcb_connection_t* c = Connection();
    if (!c) return 0;
    if (c != cachedFor) {
        // The screen named by DISPLAY, as Qt itself connects.
        char* host = nullptr;
        int display = 0;
        int screen = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
        std::free(host);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem > 1; ++i) xcb_screen_next(&it);
        root = it.data ? it.data->root : 0;
        cachedFor = c;
    }
    return root;
}

uint32_t Atom(const char* name) {
    static xcb_connection_t* cachedFor = nullptr;
    static std::map<std::string, xcb_atom_t> atoms;
    xcb_connection_t* c = Connection();
    if (!c) return XCB_NONE;
    if (c != cachedFor) {
        atoms.clear();
        cachedFor = c;
    }
    auto found = atoms.find(name);
    if (found != atoms.end()) return found->second;
    auto reply = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    if (atom != XCB_NONE) atoms.emplace(name, atom);
    return atom;
}

uint32_t FunctionKeysym(int keyCode) {
    constexpr int kF1 = 112;           // Windows VK_F1
    constexpr int kF24 = 135;          // Windows VK_F24
    constexpr uint32_t kXkF1 = 0xffbe; // XK_F1; XK_F1 to XK_F24 run in order
    return keyCode >= kF1 && keyCode <= kF24 ? kXkF1 + uint32_t(keyCode - kF1) : 0;
}

uint8_t KeycodeOf(uint32_t keysym) {
    xcb_connection_t* c = Connection();
    if (!c || keysym == 0) return 0;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    if (!syms) return 0;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym);
    const uint8_t code = codes ? codes[0] : 0; // the list ends with XCB_NO_SYMBOL
    std::free(codes);
    xcb_key_symbols_free(syms);
    return code;
}

} // namespace x11

LinuxWindows::LinuxWindows() {
    if (!qGuiApp) return;
    if (x11::Connection()) {
        // Interned now so the event filter never waits on the server.
        for (const char* name : {kShowAtom, "_NET_ACTIVE_WINDOW", "_NET_WM_STATE",
                                 "_NET_WM_STATE_ABOVE", "_NET_WM_NAME", "UTF8_STRING"})
            x11::Atom(name);
    }
    qGuiApp->installNativeEventFilter(this);
}

WindowId LinuxWindows::findByTitle(const QString& title) {
    xcb_connection_t* c = x11::Connection();
    if (!c) return 0;
    xcb_flush(c);
    // The top-level windows (stacking order, bottom first), then one level
    // below each: a window manager's frame holds the program's window there.
    const std::vector<xcb_window_t> tops =
        TakeChildren(c, xcb_query_tree(c, static_cast<xcb_window_t>(x11::Root())));
    std::vector<TitleCookies> topTitles;
    std::vector<xcb_query_tree_cookie_t> below;
    for (xcb_window_t w : tops) {
        topTitles.push_back(AskTitle(c, w));
        below.push_back(xcb_query_tree(c, w));
    }
    // Take every reply, even after a match: xcb keeps unclaimed replies.
    std::vector<std::optional<QString>> titles;
    std::vector<std::vector<xcb_window_t>> kids;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        titles.push_back(TakeTitle(c, topTitles[i]));
        kids.push_back(TakeChildren(c, below[i]));
    }
    std::vector<std::vector<TitleCookies>> kidCookies(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i)
        for (xcb_window_t k : kids[i]) kidCookies[i].push_back(AskTitle(c, k));
    WindowId found = 0;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (!found && titles[i] == title) found = tops[i];
        for (std::size_t j = 0; j < kids[i].size(); ++j) {
            if (TakeTitle(c, kidCookies[i][j]) == title && !found) found = kids[i][j];
        }
    }
    return found;
}

void LinuxWindows::askToShowNormal(WindowId window) {
    xcb_connection_t* c = x11::Connection();
    if (!c || window == 0) return;
    // No event mask: the server hands the message to the client that made
    // the window, mapped or not.
    const auto w = static_cast<xcb_window_t>(window);
    SendClientMessage(c, w, XCB_EVENT_MASK_NO_EVENT, w, x11::Atom(kShowAtom), {});
}

WindowId LinuxWindows::foreground() {
    xcb_connection_t* c = x11::Connection();
    if (!c) return 0;
    auto reply = Own(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, x11::Root(), x11::Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4) {
        x11::SayOnce(g_saidNoActiveWindow,
                     "the window manager does not name the active window (_NET_ACTIVE_WINDOW)");
        return 0;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void LinuxWindows::setForeground(QWidget* w) {
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow(); // Qt asks the window manager with _NET_ACTIVE_WINDOW
    if (!x11::Connection()) return;
    const WindowId id = w->winId();
    if (foreground() == id) return;

    // The window manager answers by changing _NET_ACTIVE_WINDOW on the root,
    // which Qt watches; the event filter ends the wait when it changes. The
    // short poll covers a change that comes without a notice.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(300);
    poll.start(25);
    waiting_ = &loop;
    while (limit.isActive() && foreground() != id) loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = nullptr;
}

void LinuxWindows::setTopmost(QWidget* w, bool on) {
    xcb_connection_t* c = x11::Connection();
    if (!c || !w) return;
    const auto id = static_cast<xcb_window_t>(w->winId());
    const xcb_atom_t state = x11::Atom("_NET_WM_STATE");
    const xcb_atom_t above = x11::Atom("_NET_WM_STATE_ABOVE");
    if (!w->isVisible()) {
        // A withdrawn window states its wishes in its own property; the
        // window manager reads it when the window is mapped (Qt keeps the
        // atoms it finds there when it shows the window).
        auto reply = Own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr));
        std::vector<xcb_atom_t> atoms;
        if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            atoms.assign(a, a + xcb_get_property_value_length(reply.get()) / 4);
        }
        std::erase(atoms, above);
        if (on) atoms.push_back(above);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
        xcb_flush(c);
        return;
    }
    if (!WindowManagerSupports(c, "_NET_WM_STATE_ABOVE"))
        x11::SayOnce(g_saidNoAbove,
                     "the window manager has no top-most band (_NET_WM_STATE_ABOVE)");
    SendClientMessage(c, static_cast<xcb_window_t>(x11::Root()),
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, id,
                      state, {on ? kStateAdd : kStateRemove, above, 0, kSourceApplication, 0});
}

WindowId LinuxWindows::idOf(QWidget* w) {
    return w ? w->winId() : 0;
}

bool LinuxWindows::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    switch (ev->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* cm = static_cast<const xcb_client_message_event_t*>(message);
        if (cm->type == XCB_NONE || cm->type != x11::Atom(kShowAtom)) return false;
        // Run from the event loop, not from inside Qt's event dispatching:
        // the handler shows and activates windows.
        QTimer::singleShot(0, &context_, [this] {
            if (showRequested) showRequested();
        });
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* pn = static_cast<const xcb_property_notify_event_t*>(message);
        if (waiting_ && pn->window == x11::Root() && pn->atom == x11::Atom("_NET_ACTIVE_WINDOW"))
            waiting_->quit();
        return false;
    }
    default:
        return false;
    }
}

QPoint LinuxPointer::pos() {
    return QCursor::pos();
}

void LinuxPointer::setPos(const QPoint& p) {
    QCursor::setPos(p);
}

void LinuxKeySender::sendFunctionKey(int keyCode) {
    xcb_connection_t* c = x11::Connection();
    if (!c) return;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present) {
        x11::SayOnce(g_saidNoXTest, "the X server has no XTEST extension: keys cannot be sent");
        return;
    }
    const uint8_t code = x11::KeycodeOf(x11::FunctionKeysym(keyCode));
    if (code == 0) {
        x11::SayOnce(g_saidNoKey,
                     "no key on this keyboard gives key code " + QByteArray::number(keyCode));
        return;
    }
    xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

} // namespace tw
