import type { ReactNode } from 'react';
import './blocks.css';

/** The props of {@link PageHeader}. */
export interface PageHeaderProps {
  title: string;
  subtitle?: ReactNode;
  actions?: ReactNode;
}

/** The page's title as its main heading, a muted line under it, and actions on the right. */
export function PageHeader({ title, subtitle, actions }: PageHeaderProps) {
  return (
    <header className="page-header">
      <div className="page-header__titles">
        <h1>{title}</h1>
        {subtitle !== undefined && <p className="page-header__subtitle muted">{subtitle}</p>}
      </div>
      {actions !== undefined && <div className="page-header__actions">{actions}</div>}
    </header>
  );
}
