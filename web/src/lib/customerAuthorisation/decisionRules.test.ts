import {
  amountText,
  approverText,
  customerMessage,
  decisionBody,
  decisionEnabled,
  decisionSuccessText,
  type DecisionFormState,
} from "./decisionRules";
import type { DecisionAction } from "./model";

describe("which decisions may be sent", () => {
  const ready: DecisionFormState = { declarationAccepted: true, reason: "Budget is fine", sending: false };
  // [state, approve, request changes, decline]
  it.each<[string, DecisionFormState, boolean, boolean, boolean]>([
    ["nothing yet", { declarationAccepted: false, reason: "", sending: false }, false, false, false],
    ["a reason without the declaration", { ...ready, declarationAccepted: false }, false, false, false],
    ["the declaration without a reason", { ...ready, reason: "" }, true, false, false],
    ["the declaration with a blank reason", { ...ready, reason: " \n\t " }, true, false, false],
    ["the declaration and a reason", ready, true, true, true],
    ["everything, while a decision is being sent", { ...ready, sending: true }, false, false, false],
  ])("%s", (_, state, approve, requestChanges, decline) => {
    expect({
      approve: decisionEnabled("approve", state),
      "request-changes": decisionEnabled("request-changes", state),
      decline: decisionEnabled("decline", state),
    }).toEqual({ approve, "request-changes": requestChanges, decline });
  });
});

describe("the decision body", () => {
  it.each<[DecisionAction, string, object]>([
    ["approve", "", { action: "approve", declarationAccepted: true }],
    ["approve", "   ", { action: "approve", declarationAccepted: true }],
    ["approve", " Thanks ", { action: "approve", declarationAccepted: true, reason: "Thanks" }],
    ["decline", "\nNot this quarter\n", { action: "decline", declarationAccepted: true, reason: "Not this quarter" }],
    ["request-changes", "Split it", { action: "request-changes", declarationAccepted: true, reason: "Split it" }],
  ])("%s with %j", (action, reason, body) => {
    expect(decisionBody(action, reason)).toStrictEqual(body);
  });
});

describe("texts", () => {
  it.each<[DecisionAction, string]>([
    ["approve", "Authorisation approved."],
    ["request-changes", "Changes requested."],
    ["decline", "Authorisation declined."],
  ])("success of %s", (action, text) => {
    expect(decisionSuccessText(action)).toBe(text);
  });

  it.each([
    [250000, "USD", "USD 2,500.00"],
    [5, "aud", "AUD 0.05"],
    [-0, "EUR", "EUR 0.00"],
    // Two decimals even where the currency has none of its own.
    [123456, "JPY", "JPY 1,234.56"],
    [1999, null, "19.99"],
    [1999, "", "19.99"],
    [1999, "DOLLARS", "19.99 DOLLARS"],
    [null, "USD", "Unvalued"],
    [undefined, "USD", "Unvalued"],
  ])("%j %j reads %j", (minor, currency, text) => {
    expect(amountText(minor, currency, "en-US").replace(/\u00a0/g, " ")).toBe(text);
  });

  it.each([
    [{ message: " Please approve ", reason: "Internal" }, "Please approve"],
    [{ message: "  ", reason: "Scope grew" }, "Scope grew"],
    [{ message: null, reason: undefined }, null],
  ])("the customer's message of %j", (request, text) => {
    expect(customerMessage(request)).toBe(text);
  });

  it.each([
    [{ approverName: "Dana Whitfield", approverEmail: "dana@acme.example" }, "Designated approver: Dana Whitfield (dana@acme.example)"],
    [{ approverName: "Dana Whitfield", approverEmail: null }, "Designated approver: Dana Whitfield"],
    [{ approverName: "Dana Whitfield", approverEmail: " " }, "Designated approver: Dana Whitfield"],
  ])("the approver %j", (request, text) => {
    expect(approverText(request)).toBe(text);
  });
});
