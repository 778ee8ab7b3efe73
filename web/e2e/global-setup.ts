import { startService } from "./service";

export const BASE_URL_VARIABLE = "VELMORA_E2E_BASE_URL";

export default async function globalSetup() {
  const service = await startService();
  // Workers start after this and inherit the environment.
  process.env[BASE_URL_VARIABLE] = service.url;
  return async () => {
    await service.stop();
  };
}
