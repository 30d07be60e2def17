// A screen reader's view of the installer's window, for the tests: reads the
// window's accessible tree through Microsoft Active Accessibility from
// another process, as a reader does, and acts on it.
//   accessibility_client tree                 the tree, one line per child
//   accessibility_client do <role> <name>     the child's default action
//   accessibility_client set <name> <text>    the value of the field <name>
//   accessibility_client focus <role> <name>  gives the child the focus
//   accessibility_client events <seconds>     the window's events as they come
// Roles are written as in the tree. Prints "ok" or what failed; ends with 0,
// 1 when the window or the child is missing or the call failed, 2 for a
// wrong use.
//
// The tree: a first line for the client area, then one per child:
//   <id> TAB <role> TAB <name> TAB <value> TAB <states> TAB <x,y,w,h> TAB <action>
// with \, line breaks and tabs in texts written \\, \n and \t, states as words separated by
// spaces, the rectangle in screen pixels, and a last line "focus TAB <id>".
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <oleacc.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/win32_util.h"

namespace {

using platform::win32::narrow;

void say(const std::string& line) { platform::write_stdout(line + "\n"); }

std::string role_name(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT: return "client";
    case ROLE_SYSTEM_STATICTEXT: return "text";
    case ROLE_SYSTEM_GRAPHIC: return "graphic";
    case ROLE_SYSTEM_TEXT: return "field";
    case ROLE_SYSTEM_PUSHBUTTON: return "button";
    case ROLE_SYSTEM_CHECKBUTTON: return "checkbox";
    case ROLE_SYSTEM_PROGRESSBAR: return "progressbar";
    default: return "role" + std::to_string(role);
  }
}

std::string state_names(LONG state) {
  static const struct {
    LONG bit;
    const char* name;
  } kStates[] = {
      {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_FOCUSABLE, "focusable"},
      {STATE_SYSTEM_FOCUSED, "focused"},         {STATE_SYSTEM_CHECKED, "checked"},
      {STATE_SYSTEM_DEFAULT, "default"},         {STATE_SYSTEM_READONLY, "readonly"},
  };
  std::string out;
  for (const auto& s : kStates) {
    if ((state & s.bit) != 0) out += (out.empty() ? "" : " ") + std::string(s.name);
  }
  return out;
}

// Backslashes, line breaks and tabs written \\, \n and \t, so that one
// child stays one line.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

std::string hresult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
  return text;
}

VARIANT child_id(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// A text property of child `v`: empty when the object has none.
template <typename Getter>
std::string text_of(IAccessible* acc, Getter getter, const VARIANT& v) {
  BSTR value = nullptr;
  const HRESULT hr = (acc->*getter)(v, &value);
  std::string out;
  if (SUCCEEDED(hr) && value != nullptr)
    out = narrow(std::wstring_view(value, SysStringLen(value)));
  SysFreeString(value);
  return out;
}

struct Child {
  LONG id = 0;
  std::string role, name, value, states, action;
  LONG x = 0, y = 0, w = 0, h = 0;
};

Child read_child(IAccessible* acc, LONG id) {
  Child c;
  c.id = id;
  const VARIANT v = child_id(id);
  c.name = text_of(acc, &IAccessible::get_accName, v);
  c.value = text_of(acc, &IAccessible::get_accValue, v);
  c.action = text_of(acc, &IAccessible::get_accDefaultAction, v);
  VARIANT role, state;
  VariantInit(&role);
  VariantInit(&state);
  if (SUCCEEDED(acc->get_accRole(v, &role)) && role.vt == VT_I4) c.role = role_name(role.lVal);
  if (SUCCEEDED(acc->get_accState(v, &state)) && state.vt == VT_I4) {
    c.states = state_names(state.lVal);
  }
  acc->accLocation(&c.x, &c.y, &c.w, &c.h, v);
  return c;
}

std::string line_of(const Child& c) {
  return std::to_string(c.id) + "\t" + c.role + "\t" + escaped(c.name) + "\t" + escaped(c.value) +
         "\t" + c.states + "\t" + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
         std::to_string(c.w) + "," + std::to_string(c.h) + "\t" + c.action;
}

HWND find_installer() { return FindWindowW(L"KORVEL_Setup", nullptr); }

// The window's client area as a reader gets it.
IAccessible* client_of(HWND window) {
  IAccessible* acc = nullptr;
  const HRESULT hr =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&acc));
  if (FAILED(hr)) {
    say("AccessibleObjectFromWindow failed: " + hresult(hr));
    return nullptr;
  }
  return acc;
}

// The children's ids as AccessibleChildren lists them.
std::vector<LONG> children_of(IAccessible* acc) {
  LONG count = 0;
  std::vector<LONG> ids;
  if (FAILED(acc->get_accChildCount(&count)) || count <= 0) return ids;
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  LONG obtained = 0;
  if (FAILED(AccessibleChildren(acc, 0, count, children.data(), &obtained))) return ids;
  for (LONG i = 0; i < obtained; ++i) {
    VARIANT& v = children[static_cast<std::size_t>(i)];
    if (v.vt == VT_I4) ids.push_back(v.lVal);
    VariantClear(&v);
  }
  return ids;
}

std::optional<LONG> find_child(IAccessible* acc, const std::string& role, const std::string& name) {
  for (LONG id : children_of(acc)) {
    const Child c = read_child(acc, id);
    if (c.role == role && c.name == name) return id;
  }
  return std::nullopt;
}

std::vector<std::string> read_tree(IAccessible* acc) {
  std::vector<std::string> lines{line_of(read_child(acc, CHILDID_SELF))};
  for (LONG id : children_of(acc)) lines.push_back(line_of(read_child(acc, id)));
  VARIANT focus;
  VariantInit(&focus);
  const HRESULT hr = acc->get_accFocus(&focus);
  lines.push_back("focus\t" + (SUCCEEDED(hr) && focus.vt == VT_I4 ? std::to_string(focus.lVal)
                                                                  : std::string("none")));
  VariantClear(&focus);
  return lines;
}

// The tree is read call by call while the window keeps drawing: a read that
// spans a change of page mixes two pages. Two reads in a row that agree are
// one moment's tree.
int print_tree(IAccessible* acc) {
  std::vector<std::string> lines = read_tree(acc);
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::vector<std::string> again = read_tree(acc);
    if (again == lines) break;
    lines = std::move(again);
  }
  for (const std::string& line : lines) say(line);
  return 0;
}

const char* event_name(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_REORDER: return "reorder";
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_STATECHANGE: return "statechange";
    case EVENT_OBJECT_NAMECHANGE: return "namechange";
    case EVENT_OBJECT_VALUECHANGE: return "valuechange";
    default: return nullptr;
  }
}

HWND g_window = nullptr;

void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                       DWORD) {
  const char* name = event_name(event);
  if (name == nullptr || window != g_window || object != OBJID_CLIENT) return;
  std::string line = std::string(name) + "\t" + std::to_string(child);
  IAccessible* acc = nullptr;
  VARIANT id;
  VariantInit(&id);
  if (child != CHILDID_SELF &&
      SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                          static_cast<DWORD>(child), &acc, &id))) {
    const Child c = read_child(acc, id.lVal);
    line += "\t" + c.role + "\t" + escaped(c.name) + "\t" + escaped(c.value);
    acc->Release();
  }
  say(line);
}

int watch_events(HWND window, double seconds) {
  g_window = window;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_VALUECHANGE, nullptr,
                                       on_event, process, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr) {
    say("SetWinEventHook failed");
    return 1;
  }
  say("watching");
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end && IsWindow(window)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  UnhookWinEvent(hook);
  say("done");
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  HWND window = find_installer();
  if (window == nullptr) {
    say("no installer window");
    return 1;
  }
  if (args[0] == "events" && args.size() == 2) return watch_events(window, std::stod(args[1]));
  IAccessible* acc = client_of(window);
  if (acc == nullptr) return 1;
  struct Release {
    IAccessible* acc;
    ~Release() { acc->Release(); }
  } release{acc};
  if (args[0] == "tree" && args.size() == 1) return print_tree(acc);
  if (args.size() != 3) return 2;
  const bool is_set = args[0] == "set";
  const std::optional<LONG> id =
      find_child(acc, is_set ? "field" : args[1], is_set ? args[1] : args[2]);
  if (!id) {
    say("no such child");
    return 1;
  }
  HRESULT hr = E_INVALIDARG;
  if (args[0] == "do") {
    hr = acc->accDoDefaultAction(child_id(*id));
  } else if (args[0] == "focus") {
    hr = acc->accSelect(SELFLAG_TAKEFOCUS, child_id(*id));
  } else if (is_set) {
    const std::optional<std::wstring> wide = platform::win32::widen(args[2]);
    BSTR value = SysAllocString(wide ? wide->c_str() : L"");
    hr = acc->put_accValue(child_id(*id), value);
    SysFreeString(value);
  } else {
    return 2;
  }
  say(SUCCEEDED(hr) ? "ok" : "failed: " + hresult(hr));
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Calls into another process's objects need an apartment of our own.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
  const int status = run(args);
  if (status == 2) {
    platform::write_stderr(
        "usage: accessibility_client tree | do <role> <name> | set <name> <text> | "
        "focus <role> <name> | events <seconds>\n");
  }
  CoUninitialize();
  return status;
}
