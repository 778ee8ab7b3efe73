import { setupServer } from "msw/node";

/** jsdom pages are served from http://localhost:3000, so the Service is its "/api". */
export const API = "http://localhost:3000/api";

export const server = setupServer();

export function setupMswServer(): void {
  beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
  afterEach(() => server.resetHandlers());
  afterAll(() => server.close());
}
