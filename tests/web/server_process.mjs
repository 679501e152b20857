// A korvel --serve process for the node tests: started on a free port of
// the loopback, its address read from its first line on standard error.
import { spawn } from "node:child_process";

export async function startServer(korvel, args = [], env = {}) {
  const child = spawn(korvel, ["--serve", "127.0.0.1:0", ...args], {
    stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, KORVEL_TODAY: "2027-01-01", ...env },
  });
  let log = "";
  const origin = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server did not start:\n" + log)), 60000);
    child.stderr.on("data", (chunk) => {
      log += chunk;
      const m = log.match(/on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`the server ended (${code}):\n` + log)));
  });
  return {
    origin,
    log: () => log,
    stop: () =>
      new Promise((resolve) => {
        child.removeAllListeners("exit");
        child.on("exit", (code) => resolve(code));
        child.kill("SIGTERM");
      }),
  };
}
