// The native side of one call alone: reading a POST and writing its reply, reading a message-route
// call and writing its reply script, and reading a call body of 100 kB and 1 MB with the bridge's
// reader beside the JSON library's own parser.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/bridge/json_nesting.h"
#include "framework/bridge/message_route.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/reply_scripts.h"

namespace {

void BM_PostCall(benchmark::State& state) {
  tarnwell::platform::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/plugin%3Aapp%7Cversion";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Call-Key", "0123456789abcdefghij"},
                     {"Origin", "https://tarnwell.io"},
                     {"Bridge-Callback-Id", "123456"},
                     {"Bridge-Error-Id", "654321"}};
  request.body = {'{', '}'};
  const auto reply = tarnwell::InvokeReply::success(nlohmann::json("0.1.0"));
  for (auto _ : state) {
    auto outcome = tarnwell::bridge::accept_post(request, true);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(tarnwell::bridge::post_reply_response(reply));
  }
}
BENCHMARK(BM_PostCall);

void BM_MessageCall(benchmark::State& state) {
  const std::string text =
      R"({"cmd":"plugin:app|version","callback":123456,"error":654321,"payload":{},)"
      R"("options":{"customProtocolIpcBlocked":true},"__bridgeKey":"0123456789abcdefghij"})";
  tarnwell::bridge::ParkedReplyStore store;
  const auto reply = tarnwell::InvokeReply::success(nlohmann::json("0.1.0"));
  for (auto _ : state) {
    auto call = tarnwell::bridge::parse_message_call(text);
    benchmark::DoNotOptimize(call);
    benchmark::DoNotOptimize(
        tarnwell::bridge::message_reply_script(reply, {123456, 654321, false}, store));
  }
}
BENCHMARK(BM_MessageCall);

// A body of about `size` bytes shaped like the bridge bench's (many small records).
std::string body_of(std::size_t size) {
  std::string text = R"({"items":[)";
  for (int i = 0; text.size() < size; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"item )" + std::to_string(i) +
            R"(","value":)" + std::to_string(i * 1.5) + R"(,"tags":["a","b"],"ok":true})";
  }
  return text + "]}";
}

// Reading a body of the benchmark's size with `read`, timed alone.
template <class Read>
void time_body_read(benchmark::State& state, Read read) {
  const std::string text = body_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto value = read(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadBody(benchmark::State& state) {
  time_body_read(state,
                 [](const std::string& text) { return tarnwell::bridge::read_bounded_json(text); });
}
BENCHMARK(BM_ReadBody)->Arg(100000)->Arg(1000000);

void BM_ReadBodyWithJsonLibrary(benchmark::State& state) {
  time_body_read(state, [](const std::string& text) { return nlohmann::json::parse(text); });
}
BENCHMARK(BM_ReadBodyWithJsonLibrary)->Arg(100000)->Arg(1000000);

// A POST's body and a whole message-route call with a body of the benchmark's size, as they are
// read before admission (a large body's value is built later, by the command that reads it).
void BM_ReadPostBody(benchmark::State& state) {
  time_body_read(state, [](const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return tarnwell::bridge::read_post_body(true, {bytes, bytes + text.size()});
  });
}
BENCHMARK(BM_ReadPostBody)->Arg(100000)->Arg(1000000);

void BM_ReadMessageCall(benchmark::State& state) {
  time_body_read(state, [](const std::string& body) {
    return tarnwell::bridge::parse_message_call(
        R"({"cmd":"plugin:bench|noop","callback":1,"error":2,"options":{},"payload":)" + body +
        R"(,"__bridgeKey":"0123456789abcdefghij"})");
  });
}
BENCHMARK(BM_ReadMessageCall)->Arg(100000)->Arg(1000000);

}  // namespace

namespace {

// Writing a reply of about 100 kB and 1 MB: the value's copy (what a command hands over), its
// text, and what each route makes of that text.
void BM_CopyReplyValue(benchmark::State& state) {
  const auto value = nlohmann::json::parse(body_of(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto reply = tarnwell::InvokeReply::success(value);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_CopyReplyValue)->Arg(100000)->Arg(1000000);

// The reply of the benchmark's size: the command's value, or that value written once, as the
// routes send it.
tarnwell::InvokeReply reply_of_size(const benchmark::State& state, bool written) {
  auto reply = tarnwell::InvokeReply::success(
      nlohmann::json::parse(body_of(static_cast<std::size_t>(state.range(0)))));
  return written ? tarnwell::bridge::written_reply(std::move(reply)) : reply;
}

// Writing the value, timed alone.
template <class Write>
void time_reply_write(benchmark::State& state, Write write) {
  const tarnwell::InvokeReply reply = reply_of_size(state, false);
  const auto& value = std::get<nlohmann::json>(reply.payload);
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(value));
  }
}

// The JSON library's own writer, beside the bridge's (which also bounds the nesting).
void BM_WriteWithJsonLibrary(benchmark::State& state) {
  time_reply_write(state, [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
}
BENCHMARK(BM_WriteWithJsonLibrary)->Arg(100000)->Arg(1000000);

void BM_WriteReply(benchmark::State& state) {
  time_reply_write(state,
                   [](const nlohmann::json& value) { return tarnwell::bridge::json_text(value); });
}
BENCHMARK(BM_WriteReply)->Arg(100000)->Arg(1000000);

// What each route makes of a written reply, timed alone: `send` takes its own copy of the reply,
// made while the clock is stopped, as a route takes the reply it answers with.
template <class Send>
void time_reply_send(benchmark::State& state, Send send) {
  const tarnwell::InvokeReply written = reply_of_size(state, true);
  for (auto _ : state) {
    state.PauseTiming();
    tarnwell::InvokeReply copy = written;
    state.ResumeTiming();
    benchmark::DoNotOptimize(send(std::move(copy)));
  }
}

void BM_PostReply(benchmark::State& state) {
  time_reply_send(state, [](tarnwell::InvokeReply reply) {
    return tarnwell::bridge::post_reply_response(std::move(reply));
  });
}
BENCHMARK(BM_PostReply)->Arg(100000)->Arg(1000000);

void BM_MessageReply(benchmark::State& state) {
  time_reply_send(state, [](tarnwell::InvokeReply reply) {
    return tarnwell::bridge::message_reply_value(reply, {123456, 654321, false});
  });
}
BENCHMARK(BM_MessageReply)->Arg(100000)->Arg(1000000);

}  // namespace
