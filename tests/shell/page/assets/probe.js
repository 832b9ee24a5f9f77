// The window test's page: a command round trip with its event, events in order, the shell's
// refusals, the page's security policy and local storage, then the filters. It reports what it
// saw to the probe program through the command "probe_report".
import { invoke, listen, settle } from "./bridge.js";

function nextEvent(events) {
  return new Promise((resolve) => {
    const check = () => (events.length ? resolve(events.shift()) : setTimeout(check, 10));
    check();
  });
}

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function dataImageLoads() {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(true);
    image.onerror = () => resolve(false);
    image.src = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
  });
}

async function run() {
  const results = {
    title: document.title,
    address: location.href,
    stored_before: localStorage.getItem("morvik:probe"),
    size: [window.innerWidth, window.innerHeight],
  };

  const echoed = [];
  const stopEchoes = await listen("probe-echoed", (event) => echoed.push(event));
  results.reply = await invoke("probe_echo", { text: "hello \u2014 \"quoted\" </script>" });
  results.event = await nextEvent(echoed);

  const burst = [];
  await listen("probe-burst", (event) => burst.push(event.payload));
  const count = (await invoke("probe_burst", { count: 200 })).count;
  while (burst.length < count) await pause(10);
  results.burst = burst;

  results.app_info = await settle(invoke("app_info"));
  results.bytes = await settle(invoke("probe_echo", new Uint8Array([1, 2, 3])));
  results.unknown = await settle(invoke("no_such_command"));
  results.open_url = await settle(invoke("plugin:opener|open_url", { url: "https://example.com/" }));
  results.read_text = await settle(invoke("plugin:clipboard-manager|read_text"));
  results.ask = await settle(invoke("plugin:dialog|ask", { message: "?" }));
  results.message = await settle(invoke("plugin:dialog|message", { message: "!" }));
  results.write_text = await settle(invoke("plugin:clipboard-manager|write_text", { text: "copied by the probe" }));
  results.missing_text = await settle(invoke("plugin:clipboard-manager|write_text", {}));
  results.unlisten = await settle(stopEchoes());
  results.toggle_devtools = await settle(invoke("toggle_devtools"));

  const script = document.createElement("script");
  script.textContent = "window.inlineRan = true;";
  document.head.append(script);
  results.inline_script_ran = window.inlineRan === true;
  const box = document.createElement("div");
  box.style.width = "123px";
  document.body.append(box);
  results.style_width = box.getBoundingClientRect().width;
  results.data_image = await dataImageLoads();
  results.outside_fetch = await fetch("https://example.com/").then(
    () => "answered",
    () => "failed",
  );
  localStorage.setItem("morvik:probe", "kept");
  results.local_storage = localStorage.getItem("morvik:probe");

  results.window_open = window.open("https://example.org/new-window") === null;
  // Real clicks of the pointer: a link with a "_blank" target and a Ctrl-click open outside,
  // a plain click on a link away from the app is refused.
  for (const [address, target, ctrl] of [
    ["https://example.net/blank-target", "_blank", false],
    ["mailto:someone@example.net", "", true],
    ["https://example.net/plain-click", "", false],
  ]) {
    const link = document.createElement("a");
    link.href = address;
    if (target) link.target = target;
    link.textContent = address;
    link.style.display = "block";
    link.style.padding = "8px";
    document.body.prepend(link);
    const box = link.getBoundingClientRect();
    await invoke("probe_click", { x: box.left + 10, y: box.top + box.height / 2, ctrl });
    await pause(200);
    link.remove();
  }

  results.resized = await invoke("probe_resize", { width: 500, height: 300 });
  results.background = await invoke("probe_background", {});

  await invoke("probe_report", results);
  location.href = "https://example.com/away";
  // The refused navigation leaves this page running; give the shell a moment to decide it.
  await pause(500);
  await invoke("probe_done", { address: location.href });
}

run().catch((error) => invoke("probe_report", { failure: String(error) }));
