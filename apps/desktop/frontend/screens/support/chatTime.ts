/** A message's time as people in Britain write it, in this computer's time zone: 03 Jan, 14:05. */
const britishDayAndTime = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
});

/** The time of a message, from the service's ISO text, as its bubble writes it. */
export function chatTime(serviceTime: string): string {
  return britishDayAndTime.format(new Date(serviceTime));
}
