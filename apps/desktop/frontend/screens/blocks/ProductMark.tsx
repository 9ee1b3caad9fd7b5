import './blocks.css';

/** The product's square logo at `size` pixels; the name is always written beside it. */
export function ProductMark({ size }: { size: number }) {
  return (
    <svg
      className="product-mark"
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      focusable="false"
    >
      <rect className="product-mark__tile" width="32" height="32" rx="8" />
      {/* An open ring around a point: one computer reaching another. */}
      <path
        className="product-mark__ring"
        d="M21.5 11.5a7.1 7.1 0 1 0 0 9"
        fill="none"
        strokeWidth="3"
        strokeLinecap="round"
      />
      <circle className="product-mark__point" cx="16" cy="16" r="2.4" />
    </svg>
  );
}
