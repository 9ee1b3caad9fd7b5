/** The top of the interface: every screen is drawn below it. */
export function Root() {
  return (
    <main>
      <h1>Corvane</h1>
    </main>
  );
}
