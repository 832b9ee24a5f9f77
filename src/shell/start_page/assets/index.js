// The built-in start page, shown while the program is built without the front end: it asks the
// back end for the application's information and lists the "log-entry" events it receives.
const bridge = window.__MORVIK_INTERNALS__;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

async function listen(event, handler) {
  const id = bridge.transformCallback(handler);
  await bridge.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
}

async function start() {
  const root = document.getElementById("app");
  const title = element("h1", "", "Morvik");
  const about = element("p", "about", "");
  const events = element("ul", "events");
  root.append(title, about, element("p", "", "Log entries appear below as they are written."), events);
  document.title = "Morvik";

  await listen("log-entry", (event) => {
    const entry = event.payload || {};
    events.append(element("li", "", `${entry.kind || ""} ${entry.repo || ""} ${entry.text || ""}`.trim()));
  });
  try {
    const info = await bridge.invoke("app_info");
    about.textContent = `${info.name} ${info.version} · data folder ${info.data_dir}`;
  } catch (error) {
    about.className = "about error";
    about.textContent = String(error);
  }
}

start();
