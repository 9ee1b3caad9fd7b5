import { useId } from 'react';
import { qualityPresets } from '../../services/qualityPresets';
import { useAppStore } from '../../services/useAppStore';
import { SectionCard } from '../blocks/SectionCard';

/**
 * The preset this computer's screen is shared at. The choice is held in memory: every session
 * accepted afterwards uses it, one already running keeps its own, and a restart begins anew.
 */
export function QualityCard() {
  const quality = useAppStore((state) => state.quality);
  const setQuality = useAppStore((state) => state.setQuality);
  const id = useId();
  const title = 'Quality when sharing my screen';
  return (
    <SectionCard title={title}>
      <div className="field settings-quality">
        <label htmlFor={id} className="visually-hidden">
          {title}
        </label>
        <select
          id={id}
          className="field__control"
          value={quality.label}
          onChange={(event) => {
            const chosen = qualityPresets.find(({ label }) => label === event.target.value);
            if (chosen !== undefined) setQuality(chosen);
          }}
        >
          {qualityPresets.map(({ label }) => (
            <option key={label} value={label}>
              {label}
            </option>
          ))}
        </select>
      </div>
    </SectionCard>
  );
}
