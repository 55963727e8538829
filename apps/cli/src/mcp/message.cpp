/*
 * Decodes one input line into a client JSON-RPC message. decode_line parses the line and requires
 * a JSON object; decode_message then checks that "jsonrpc" is "2.0" and sorts the message by its
 * members. A message without a method must be a response. A method with an id makes a request, and
 * typed_request picks a typed kind from its params. A method without an id must be a client
 * notification. Strings kept in typed kinds are moved out of the parsed JSON. When decoding fails,
 * an id-less notification whose method is in none of the three lists becomes SkippedLine; anything
 * else becomes UndecodableLine.
 */
#include "mcp/message.hpp"

#include "mcp/json_line.hpp"

#include <algorithm>
#include <array>

namespace ovrin::mcp {

namespace {

using Json = nlohmann::json;

// Every request method of the protocol, whichever side sends it.
constexpr std::array<std::string_view, 20> k_request_methods = {
    "initialize",
    "ping",
    "tools/list",
    "tools/call",
    "resources/list",
    "resources/read",
    "prompts/list",
    "prompts/get",
    "completion/complete",
    "logging/setLevel",
    "resources/subscribe",
    "resources/unsubscribe",
    "tasks/get",
    "tasks/list",
    "tasks/result",
    "tasks/cancel",
    "resources/templates/list",
    "sampling/createMessage",
    "roots/list",
    "elicitation/create",
};

// The notifications a client may send.
constexpr std::array<std::string_view, 5> k_client_notifications = {
    "notifications/cancelled",          "notifications/initialized",  "notifications/progress",
    "notifications/roots/list_changed", "notifications/tasks/status",
};

// The notifications only a server sends.
constexpr std::array<std::string_view, 7> k_server_notifications = {
    "notifications/message",
    "notifications/resources/updated",
    "notifications/resources/list_changed",
    "notifications/tools/list_changed",
    "notifications/prompts/list_changed",
    "notifications/elicitation/complete",
    "notifications/tasks/status",
};

// A linear search, used only on the three short constant lists above.
template <std::size_t N>
bool contains(const std::array<std::string_view, N> &list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Floats, booleans and null all fail here. is_response accepts a null id separately.
bool is_valid_id(const Json &id) { return id.is_string() || id.is_number_integer(); }

// Gives nullptr when the key is absent. Callers pass only values already known to be objects.
const Json *member(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_string_member(const Json &object, const char *key) {
  const Json *v = member(object, key);
  return v != nullptr && v->is_string();
}

// Params that may be absent: absent, null or an object.
bool optional_params_fit(const Json *params) {
  return params == nullptr || params->is_null() || params->is_object();
}

// An optional text member: absent, null or a string.
bool optional_string_fits(const Json *params, const char *key) {
  // A non-object params passes here because optional_params_fit rejects it; typed_request always
  // checks both together.
  if (params == nullptr || !params->is_object()) {
    return true;
  }
  const Json *v = member(*params, key);
  return v == nullptr || v->is_null() || v->is_string();
}

// Both absent and null give nullopt. Callers check optional_string_fits first, so a non-string
// value never reaches here.
std::optional<std::string> optional_string(const Json *params, const char *key) {
  if (params == nullptr || !params->is_object()) {
    return std::nullopt;
  }
  const Json *v = member(*params, key);
  if (v == nullptr || !v->is_string()) {
    return std::nullopt;
  }
  return v->get<std::string>();
}

// Initialize keeps none of these values: the params are only checked for shape.
bool initialize_fits(const Json &p) {
  const Json *info = member(p, "clientInfo");
  const Json *caps = member(p, "capabilities");
  return is_string_member(p, "protocolVersion") && caps != nullptr && caps->is_object() &&
         info != nullptr && info->is_object() && is_string_member(*info, "name") &&
         is_string_member(*info, "version");
}

bool complete_fits(const Json &p) {
  const Json *ref = member(p, "ref");
  const Json *argument = member(p, "argument");
  if (ref == nullptr || !ref->is_object() || argument == nullptr || !argument->is_object()) {
    return false;
  }
  // Comparing a JSON value with a literal is false for non-strings. For example,
  // {"type":"ref/prompt","uri":"x"} fails because a prompt ref needs name.
  const Json *type = member(*ref, "type");
  const bool ref_fits =
      type != nullptr && ((*type == "ref/prompt" && is_string_member(*ref, "name")) ||
                          (*type == "ref/resource" && is_string_member(*ref, "uri")));
  return ref_fits && is_string_member(*argument, "name") && is_string_member(*argument, "value");
}

Json *mutable_member(Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Takes the text of a string member out of the message.
std::string take_string(Json &object, const char *key) {
  // Precondition: the member exists and is a string, as is_string_member checks; otherwise at or
  // get_ref throws. The member is left in the message holding a moved-from string.
  return std::move(object.at(key).get_ref<std::string &>());
}

// Every check runs before anything is moved, so a rejected call leaves p untouched and the request
// falls back to Unknown.
std::optional<RequestKind> call_tool(Json &p) {
  Json *arguments = mutable_member(p, "arguments");
  const Json *task = member(p, "task");
  if (!is_string_member(p, "name") ||
      (arguments != nullptr && !arguments->is_null() && !arguments->is_object()) ||
      (task != nullptr && !task->is_null() && !task->is_object())) {
    return std::nullopt;
  }
  request::CallTool call;
  call.name = take_string(p, "name");
  // An absent or null arguments member becomes an empty object; {"name":"x","arguments":null}
  // gives arguments {}.
  call.arguments =
      arguments != nullptr && arguments->is_object() ? std::move(*arguments) : Json::object();
  // Only whether task is an object is recorded; its contents are never read.
  call.has_task = task != nullptr && task->is_object();
  return call;
}

// The typed form of a request, or absent when its params do not fit. The
// values it keeps are moved out of `params`.
std::optional<RequestKind> typed_request(std::string_view method, Json *params) {
  const bool object = params != nullptr && params->is_object();
  if (method == "initialize") {
    if (object && initialize_fits(*params)) {
      return request::Initialize{};
    }
  } else if (method == "ping") {
    if (optional_params_fit(params)) {
      return request::Ping{};
    }
  } else if (method == "tools/list" || method == "resources/templates/list" ||
             method == "prompts/list" || method == "resources/list") {
    // A cursor that is present but not a string, such as 5, makes any of these four methods
    // Unknown.
    if (!optional_params_fit(params) || !optional_string_fits(params, "cursor")) {
      return std::nullopt;
    }
    if (method == "tools/list") {
      return request::ListTools{};
    }
    if (method == "resources/templates/list") {
      return request::ListResourceTemplates{};
    }
    if (method == "prompts/list") {
      return request::ListPrompts{};
    }
    // Only resources/list keeps the cursor; the other three validate it and drop it.
    return request::ListResources{optional_string(params, "cursor")};
  } else if (method == "tools/call") {
    if (object) {
      return call_tool(*params);
    }
  } else if (method == "resources/read") {
    if (object && is_string_member(*params, "uri")) {
      return request::ReadResource{take_string(*params, "uri")};
    }
  } else if (method == "completion/complete") {
    if (object && complete_fits(*params)) {
      return request::Complete{};
    }
  }
  // Reached for methods outside the list and for listed methods whose params do not fit; the
  // caller then keeps request::Unknown.
  return std::nullopt;
}

std::optional<RequestId> cancelled_id(const Json *params) {
  // A reason that is present but not a string discards the cancellation, yet the notification is
  // still returned with cancelled empty.
  if (params == nullptr || !params->is_object() || !optional_string_fits(params, "reason")) {
    return std::nullopt;
  }
  const Json *id = member(*params, "requestId");
  if (id == nullptr || !is_valid_id(*id)) {
    return std::nullopt;
  }
  return *id;
}

// A null id is accepted here, unlike in requests, since JSON-RPC allows a null id in a response.
bool is_response(const Json &message) {
  const Json *id = member(message, "id");
  if (id == nullptr || !(is_valid_id(*id) || id->is_null())) {
    return false;
  }
  // Any result member counts, even null.
  if (member(message, "result") != nullptr) {
    return true;
  }
  const Json *error = member(message, "error");
  return error != nullptr && error->is_object() && member(*error, "code") != nullptr &&
         member(*error, "code")->is_number_integer() && is_string_member(*error, "message");
}

std::optional<DecodedLine> decode_message(Json &message) {
  const Json *version = member(message, "jsonrpc");
  // A non-string version also fails this comparison.
  if (version == nullptr || *version != "2.0") {
    return std::nullopt;
  }
  Json *method = mutable_member(message, "method");
  const Json *id = member(message, "id");
  Json *params = mutable_member(message, "params");
  if (method == nullptr) {
    if (is_response(message)) {
      return ClientResponse{};
    }
    return std::nullopt;
  }
  if (!method->is_string()) {
    return std::nullopt;
  }
  // Any id member, even null, makes this a request. A null id is rejected, and because the id is
  // present, decode_line then gives UndecodableLine rather than SkippedLine.
  if (id != nullptr) {
    if (!is_valid_id(*id)) {
      return std::nullopt;
    }
    // A request is decoded whatever its params hold, so its values may be
    // taken from here on.
    ClientRequest req{*id, std::move(method->get_ref<std::string &>()), request::Unknown{}};
    // typed_request reads req.method, which already holds the moved method text.
    if (auto kind = typed_request(req.method, params)) {
      req.kind = std::move(*kind);
    }
    return req;
  }
  // The name is copied into the notification, not moved, so the message stays whole.
  const auto &name = method->get_ref<const std::string &>();
  // Server-only notifications fail here too. Because they appear in a list, decode_line turns them
  // into UndecodableLine. notifications/tasks/status is in both lists, so it does decode.
  if (!contains(k_client_notifications, name)) {
    return std::nullopt;
  }
  ClientNotification note{name, std::nullopt};
  if (name == "notifications/cancelled") {
    // If the params do not fit, cancelled stays empty and the notification still decodes.
    note.cancelled = cancelled_id(params);
  }
  return note;
}

} // namespace

DecodedLine decode_line(std::string_view line) {
  auto value = parse_json_line(line);
  // Valid JSON that is not an object, such as an array or a number, also ends the input.
  if (!value || !value->is_object()) {
    return UndecodableLine{};
  }
  // Each path on which decode_message fails moves nothing out of value, so method and id can still
  // be read below.
  if (auto decoded = decode_message(*value)) {
    return std::move(*decoded);
  }
  // A notification of a method outside the protocol is skipped rather than
  // ending the input, whatever else is wrong with it.
  const Json *method = member(*value, "method");
  // Only id-less messages can be skipped. {"jsonrpc":"1.0","method":"x/y"} is skipped, but
  // {"method":"ping"} without jsonrpc ends the input because ping is a protocol method.
  if (method != nullptr && method->is_string() && member(*value, "id") == nullptr) {
    const auto name = method->get<std::string>();
    if (!contains(k_request_methods, name) && !contains(k_client_notifications, name) &&
        !contains(k_server_notifications, name)) {
      return SkippedLine{};
    }
  }
  return UndecodableLine{};
}

} // namespace ovrin::mcp
