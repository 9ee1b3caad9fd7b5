import { Icon } from './blocks/Icon';
import { ProductMark } from './blocks/ProductMark';
import { navigationEntries, planLine, type Go, type PageName } from './navigation';
import './shell.css';

interface NavBarProps {
  readonly active: PageName;
  readonly go: Go;
  readonly displayName: string;
  /** Empty until the service has named the plan. */
  readonly planName: string;
  readonly guest: boolean;
  readonly askLogin: () => void;
  readonly signOut: () => Promise<void>;
}

/** The product, one entry per page and, at the foot, the account box. */
export function NavBar({
  active,
  go,
  displayName,
  planName,
  guest,
  askLogin,
  signOut,
}: NavBarProps) {
  return (
    <nav className="nav-bar" aria-label="Main">
      <div className="nav-bar__brand">
        <ProductMark size={32} />
        <span className="nav-bar__product">Corvane</span>
      </div>
      <ul className="nav-bar__entries">
        {navigationEntries.map(({ page, icon }) => (
          <li key={page}>
            <button
              type="button"
              className="nav-bar__entry"
              aria-current={page === active ? 'page' : undefined}
              onClick={() => {
                go(page);
              }}
            >
              <Icon name={icon} />
              {page}
            </button>
          </li>
        ))}
      </ul>
      <div className="nav-bar__account">
        <button
          type="button"
          className="nav-bar__plan"
          aria-label="Plan and usage"
          aria-current={active === 'Plan' ? 'page' : undefined}
          onClick={() => {
            go('Plan');
          }}
        >
          <span className="nav-bar__user">{displayName}</span>
          <span className="nav-bar__plan-line">{planLine(guest, planName)}</span>
        </button>
        {guest ? (
          <button type="button" className="button button--primary" onClick={askLogin}>
            Log in / Create account
          </button>
        ) : (
          <button
            type="button"
            className="button button--text button--danger"
            onClick={() => void signOut()}
          >
            Sign out
          </button>
        )}
      </div>
    </nav>
  );
}
