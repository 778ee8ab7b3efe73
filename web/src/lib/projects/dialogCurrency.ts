// The currency the New project dialog prices in: the chosen client's, else
// the organisation's default. A client made by name in the dialog is given
// the organisation's default currency, so that is what its fields show too.

export interface ClientCurrency {
  id: string;
  currency: string;
}

export const CURRENCY_BEFORE_SETTINGS = "USD";

export function dialogCurrency(clients: readonly ClientCurrency[], clientId: string, orgDefault: string | undefined): string {
  const client = clientId ? clients.find((c) => c.id === clientId) : undefined;
  const code = client?.currency || orgDefault || CURRENCY_BEFORE_SETTINGS;
  return code.toUpperCase();
}
