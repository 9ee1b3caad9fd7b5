import { PageHeader } from './blocks/PageHeader';

/** A page whose content is still being built: its title, and a word that nothing is lost. */
export function PageToCome({ title }: { readonly title: string }) {
  return (
    <div className="page">
      <PageHeader title={title} />
      <p className="muted">This page is not available in this version of Corvane yet.</p>
    </div>
  );
}
