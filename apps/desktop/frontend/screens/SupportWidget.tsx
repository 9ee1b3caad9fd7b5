/** The support button and its conversation panel; support arrives in a later version. */
export function SupportWidget() {
  return null;
}
