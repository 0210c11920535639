// Small helpers shared by the forms: field messages, status lines and the
// busy state of a button. All text goes in through textContent, never as
// markup, since names and templates come from whoever defined a gateway.

export function $(id) {
  return document.getElementById(id);
}

// Shows (or clears, for '') the message under a field and marks the field.
export function setFieldError(input, message) {
  const slot = $(`${input.id}-error`);
  if (slot) slot.textContent = message;
  if (message) {
    input.setAttribute('aria-invalid', 'true');
  } else {
    input.removeAttribute('aria-invalid');
  }
}

export function clearFieldErrors(container) {
  for (const input of container.querySelectorAll('[aria-invalid]')) {
    setFieldError(input, '');
  }
}

// Applies {inputId: message} and focuses the first field with a message.
// Returns true when there was none.
export function applyFieldErrors(errors) {
  let first = null;
  for (const [id, message] of Object.entries(errors)) {
    const input = $(id);
    setFieldError(input, message);
    if (message && !first) first = input;
  }
  if (first) first.focus();
  return first === null;
}

// kind: 'ok', 'error' or 'info'.
export function setStatus(element, kind, text) {
  element.textContent = text;
  element.className = text ? `status ${kind}` : 'status';
  element.setAttribute('role', kind === 'error' ? 'alert' : 'status');
}

// Runs task while the button shows it is working; other buttons passed in
// `alsoDisable` are held off too so that two requests do not cross.
export async function withBusy(button, busyLabel, task, alsoDisable = []) {
  const label = button.textContent;
  const held = [button, ...alsoDisable].filter((b) => !b.disabled);
  for (const b of held) b.disabled = true;
  button.setAttribute('aria-busy', 'true');
  button.classList.add('busy');
  button.textContent = busyLabel;
  try {
    return await task();
  } finally {
    button.textContent = label;
    button.classList.remove('busy');
    button.removeAttribute('aria-busy');
    for (const b of held) b.disabled = false;
  }
}
