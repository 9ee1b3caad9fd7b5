/** The guest's advertisement banner; banners are not shown in this version yet. */
export function AdBanner() {
  return null;
}
