// A market web API on loopback for the portfolio tests. `answer(url)` gives (or resolves with),
// per request, {status, json | body, stall}: `stall` sends the headers (and the first part of the body, if
// given) and then nothing more until the server closes. Every request's path and query are kept.
import { createServer } from 'node:http';

export async function start_api(answer) {
  const requests = [];
  const stalled = new Set();
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://api.test');
    requests.push({ path: url.pathname, query: url.search, headers: request.headers });
    const { status = 200, json, body = JSON.stringify(json), stall = false } = (await answer(url)) ?? { status: 404 };
    response.writeHead(status, { 'content-type': 'application/json' });
    if (!stall) {
      response.end(body);
      return;
    }
    if (body !== undefined) response.write(body);
    response.flushHeaders();
    stalled.add(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    stop: () =>
      new Promise((resolve) => {
        for (const response of stalled) response.destroy();
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}
