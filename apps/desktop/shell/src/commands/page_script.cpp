/*
 * Builds the JavaScript for the page's end of the bridge by filling a template. Strings are
 * escaped into literals first, while the transport goes in as code. In the page, each invoke takes
 * the next request number and parks its promise under it; a reply with that id settles the
 * promise, and a message with a numeric channel goes to that channel's handler instead. In a
 * document of another origin the script returns before it defines anything.
 */
#include "commands/page_script.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <span>

namespace corvane::commands {
namespace {

/// A JavaScript string literal of `text` that is plain ASCII and holds no "<", so it stays one
/// literal wherever the script is placed, inside an HTML <script> element too.
std::string js_string(std::string_view text) {
  // A JSON string is also a JavaScript literal, quotes included. Bytes that are not valid UTF-8
  // become the replacement character, where the default handler would throw.
  const auto literal = nlohmann::json(text).dump(-1, ' ', /*ensure_ascii=*/true,
                                                 nlohmann::json::error_handler_t::replace);
  std::string safe;
  safe.reserve(literal.size());
  for (const char c : literal) {
    // JavaScript reads the escape back as the same character, so the value is unchanged, yet a
    // closing script tag inside it cannot end the element.
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
}

/// The script, with a hole @name@ for each value it is given.
constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (location.origin !== @origin@) return;

  // Taken before any page script runs, so nothing the page loads can watch the key go out.
  const { parse, stringify } = JSON;
  const key = @key@;
  const transport = (@transport@)();
  const pending = new Map();
  const channels = new Map();
  let nextRequest = 0;
  let nextChannel = 0;

  transport.listen((text) => {
    let message;
    try {
      message = parse(text);
    } catch {
      return;
    }
    if (message === null || typeof message !== "object") return;
    if (typeof message.channel === "number") {
      const channel = channels.get(message.channel);
      if (channel === undefined || typeof channel.onmessage !== "function") return;
      try {
        channel.onmessage(message.payload);
      } catch (error) {
        // Reported like any uncaught error, without stopping later events.
        queueMicrotask(() => {
          throw error;
        });
      }
      return;
    }
    const request = pending.get(message.id);
    if (request === undefined) return;
    pending.delete(message.id);
    if (message.ok === true) {
      request.resolve(message.value);
    } else {
      request.reject(message.error);
    }
  });

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextRequest++;
      pending.set(id, { resolve, reject });
      try {
        // No prototype, so a toJSON the page put on Object.prototype never sees the key.
        transport.send(stringify({ __proto__: null, key, id, cmd, args }));
      } catch (error) {
        pending.delete(id);
        reject(error);
      }
    });
  }

  class Channel {
    #id = nextChannel++;

    constructor(onmessage = () => {}) {
      this.onmessage = onmessage;
      // Kept for good: a channel handed to native code may receive events at any later time.
      channels.set(this.#id, this);
    }

    get id() {
      return this.#id;
    }

    toJSON() {
      return { channel: this.#id };
    }
  }
  Object.freeze(Channel.prototype);
  Object.freeze(Channel);

  Object.defineProperty(window, "__CORVANE_SHELL__", { value: true });
  Object.defineProperty(window, "__CORVANE__", {
    value: Object.freeze({ windowLabel: @window_label@, invoke, Channel }),
  });
})();
)js";

/// One hole of the script and what fills it.
struct Hole {
  std::string_view name;
  std::string value;
};

/// `pattern` with every @name@ replaced by its value, in one pass, so that no value is ever read
/// as a hole itself.
std::string fill(std::string_view pattern, std::span<const Hole> holes) {
  std::string filled;
  for (;;) {
    const auto open = pattern.find('@');
    // With no @ left, `close` takes npos from `open`; an unpaired @ gives npos too, and in both
    // cases the rest is copied as it is.
    const auto close = open == std::string_view::npos ? open : pattern.find('@', open + 1);
    if (close == std::string_view::npos) return filled += pattern;
    filled += pattern.substr(0, open);
    const auto name = pattern.substr(open + 1, close - open - 1);
    const auto hole = std::ranges::find(holes, name, &Hole::name);
    // For "a @key@ b", `open` is 2 and `close` is 6, so the name is the 3 characters from 3, and "
    // b" remains for the next round. A name that matches no hole is copied with both its @ signs.
    filled += hole == holes.end() ? pattern.substr(open, close + 1 - open) : hole->value;
    pattern.remove_prefix(close + 1);
  }
}

}  // namespace

std::string document_start_script(std::string_view key, std::string_view origin,
                                  std::string_view window_label, std::string_view transport_js) {
  // The names must match the marks in the template, since an unmatched mark would stay in the
  // script. The transport is inserted verbatim: the template wraps it in parentheses and calls it,
  // so it has to be an expression.
  const std::array<Hole, 4> holes{{
      {"origin", js_string(origin)},
      {"key", js_string(key)},
      {"transport", std::string(transport_js)},
      {"window_label", js_string(window_label)},
  }};
  return fill(kScript, holes);
}

}  // namespace corvane::commands
