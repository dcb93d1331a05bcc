// The market routes on which the bridge may be active. The shell applies the same routes to the
// web view's URL; this test runs on the document's own address inside the page.

export const MARKET_ROUTE_PATTERN = new RegExp(
  '^/(?:market|market2|quillmarket2)(?:/(?:inventory|profile|create|studio|docs|quests|terms|privacy|delete-account)|/packs/[a-z0-9-]+|/card/[a-z0-9-]+/[1-9][0-9]{0,77}|/u/[a-zA-Z0-9_@-]+)?/?$',
);

const DOT_PIECE_SEPARATORS = /[/?#]/;

export function is_allowed_market_href(href, origin) {
  try {
    // A malformed escape anywhere, or a "." or ".." piece hidden behind escapes, refuses.
    const decoded = decodeURIComponent(href);
    if (decoded.split(DOT_PIECE_SEPARATORS).some((piece) => piece === '.' || piece === '..')) {
      return false;
    }
    const url = new URL(href);
    return (
      url.origin === origin &&
      url.username === '' &&
      url.password === '' &&
      MARKET_ROUTE_PATTERN.test(url.pathname)
    );
  } catch {
    return false;
  }
}
